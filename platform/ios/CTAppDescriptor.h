// platform/ios/CTAppDescriptor.h
//
// CTAppDescriptor: the application descriptor as a tree of elements, each
// with its name, its text and its children in document order. The shell
// builds it from the descriptor file; the player reads settings from it
// ("initialWindow" / "renderMode", "depthAndStencil", the application's
// "name").
#pragma once

#include <string>
#include <vector>

class CTAppDescriptor {
public:
    struct Element {
        std::string name;
        std::string text;
        std::vector<Element> children;

        // The first child named name, or null.
        const Element* child(const char* childName) const;
        // Appends a child and answers it.
        Element& add(const char* childName, const char* childText = "");
    };

    // The descriptor everybody reads: the shell makes it active before the
    // player is made. Null until then; the caller keeps it alive.
    static const CTAppDescriptor* active();
    static void setActive(const CTAppDescriptor* descriptor);

    // The root element ("application"), null when the descriptor has none.
    const Element* root() const { return m_hasRoot ? &m_root : nullptr; }
    Element& makeRoot(const char* name);

private:
    Element m_root;
    bool m_hasRoot = false;
};

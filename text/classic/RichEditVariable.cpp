// text/classic/RichEditVariable.cpp: fields of the older script generation
// bound to a variable: resolving and registering the path, and pulling the
// variable's value into the field when it changed.
#include "player/display/SObject.h"
#include "text/classic/RichEdit.h"
#include "text/classic/VariableBindingHost.h"

namespace {

VariableBindingHost* s_variableHost = nullptr;

} // namespace

VariableBindingHost* VariableBindingHost::host()
{
    return s_variableHost;
}

void VariableBindingHost::setHost(VariableBindingHost* host)
{
    s_variableHost = host;
}

void RichEdit::unbindVariablePath()
{
    if (!variablePath.empty())
        if (VariableBindingHost* host = VariableBindingHost::host())
            host->unregisterField(*this, variablePath);
    variablePath.clear();
}

void RichEdit::bindVariable()
{
    // 1. A re-bind drops the old path first.
    const bool rebind = !variablePath.empty();
    unbindVariablePath();
    // 2. Only fields of the older script generation bind.
    VariableBindingHost* host = VariableBindingHost::host();
    if (host && !variableName.empty()) {
        std::string path;
        if (host->resolvePath(*this, variableName, &path) && !path.empty()) {
            variablePath = path;
            host->registerField(*this, variablePath);
        }
    }
    // 3. A re-bind takes the variable's value at once.
    if (rebind) {
        variableChanged = true;
        updateFromVariable();
    }
}

void RichEdit::setVariableName(const char* name)
{
    variableName = name ? name : "";
    bindVariable();
}

void RichEdit::updateFromVariable()
{
    if (inVariableUpdate || !m_node)
        return;
    inVariableUpdate = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { inVariableUpdate };
    VariableBindingHost* host = VariableBindingHost::host();
    // 1. The value counts only when script changed the variable since the
    // last update.
    bool showInitial = variablePath.empty();
    if (!variablePath.empty() && variableChanged && host) {
        variableChanged = false;
        std::string value;
        if (host->readText(*this, variablePath, &value))
            replaceTextShown(value.c_str());
        else
            showInitial = true;
    }
    // 2. Without a value the initial text shows, and creates the variable;
    // an unbound field uses it once.
    if (showInitial && hasInitialText) {
        replaceTextShown(initialText.c_str());
        if (!variablePath.empty()) {
            if (host)
                host->writeText(*this, variablePath, initialText);
        } else {
            initialText.clear();
            hasInitialText = false;
        }
    }
    // 3. The focused field's selection comes back after the timeline made
    // the field again.
    if (host)
        host->restoreFocus(*this);
}

void RichEdit::replaceTextShown(const char* text)
{
    if (setHtmlText(text, (flags & kHtml) != 0) && m_node)
        m_node->invalidate();
}

void RichEdit::storeToVariable()
{
    if (variablePath.empty())
        return;
    if (VariableBindingHost* host = VariableBindingHost::host())
        host->writeText(*this, variablePath, getHtmlText());
}

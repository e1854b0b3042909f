// runtime/builtins/tests/XMLChangeSequenceTest.cpp: long random sequences
// of E4X changes over a few trees that share nodes, with notification
// functions installed (some of which change the trees again while they are
// told of a change). Whatever the sequence, parent links never form a
// cycle and every tree still serialises (or raises the stack error). A
// change may end in a script error; it never ends the process.
//
// VH_LONG_TESTS=1 runs ten times the sequences, each five times longer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/builtins/tests/RecordingFunction.h"
#include "runtime/builtins/tests/XmlObjectTestSupport.h"

namespace tvmplus::xml_object_test {
namespace {

using recording_function::RecordingFunction;

class XMLChangeSequenceTest : public XmlObjectFixture {
protected:
    std::mt19937 random;
    // The values changed, in a list the collector sees.
    XMLListObject* pool = nullptr;

    uint32_t below(uint32_t n) { return n ? uint32_t(random() % n) : 0; }
    const char* someName()
    {
        static const char* const names[] = { "a", "b", "c", "*", "0", "1", "@k", "@m", "@*" };
        return names[below(9)];
    }
    XMLObject* someXml() { return pool->getItem(below(pool->numItems())); }
    // A value to store: text, markup, an XML value of the pool, a list.
    Atom someValue()
    {
        switch (below(5)) {
        case 0:
            return str("t");
        case 1:
            return str("<b k=\"1\">x<c/></b>");
        case 2:
            return someXml()->toAtom();
        case 3:
            return asList(get(someXml(), "*"))->toAtom();
        default:
            return str("");
        }
    }
    // A child's object of x (or x itself when it has none), so that the
    // pool reaches inner nodes too.
    XMLObject* someChild(XMLObject* x)
    {
        XMLListObject* children = asList(get(x, "*"));
        return children->numItems() ? children->getItem(below(children->numItems())) : x;
    }

    void change()
    {
        XMLObject* x = someXml();
        switch (below(16)) {
        case 0:
        case 1:
            put(x, someName(), someValue());
            break;
        case 2:
            x->deleteAtomProperty(str(someName()));
            break;
        case 3:
            x->appendChild(someValue());
            break;
        case 4:
            x->prependChild(someValue());
            break;
        case 5:
            x->insertChildAfter(someChild(x)->toAtom(), someValue());
            break;
        case 6:
            x->insertChildBefore(kNullObjectAtom, someValue());
            break;
        case 7:
            x->replace(str(someName()), someValue());
            break;
        case 8:
            x->setChildren(someValue());
            break;
        case 9:
            x->normalize();
            break;
        case 10:
            x->setName(str(below(2) ? "n" : "p:q"));
            break;
        case 11: {
            // An index name reads the value itself, not a list.
            if (XMLListObject* list = asList(get(x, someName())))
                list->setUintProperty(below(list->numItems() + 2), someValue());
            break;
        }
        case 12: {
            XMLListObject* list = asList(get(x, "*"));
            list->deleteUintProperty(below(list->numItems() + 1));
            break;
        }
        case 13:
            pool->append(someChild(x)->toAtom());
            break;
        case 14:
            pool->append(x->copy()->toAtom());
            break;
        default:
            x->addNamespace(str("urn:n"));
            x->removeNamespace(str("urn:n"));
            break;
        }
        if (pool->numItems() > 24)
            pool->removeItemAt(below(pool->numItems()));
    }

    void changeCatchingErrors()
    {
        const Outcome out = attempt([&] { change(); });
        if (out.errorId)
            errors.insert(out.errorId);
    }

    // No parent chain of a node reachable from the pool loops.
    void expectNoParentCycle()
    {
        std::vector<const E4XNode*> stack;
        std::unordered_set<const E4XNode*> seen;
        for (uint32_t i = 0; i < pool->numItems(); ++i)
            stack.push_back(pool->getNodeAt(i));
        while (!stack.empty()) {
            const E4XNode* node = stack.back();
            stack.pop_back();
            if (!seen.insert(node).second)
                continue;
            std::unordered_set<const E4XNode*> chain;
            for (const E4XNode* p = node; p; p = p->parent())
                ASSERT_TRUE(chain.insert(p).second) << "a parent cycle";
            for (uint32_t i = 0; i < node->childCount(); ++i)
                if (const E4XNode* child = node->getChildAt(i))
                    stack.push_back(child);
            for (const E4XNode* p = node->parent(); p; p = p->parent())
                stack.push_back(p);
        }
    }

    std::unordered_set<int32_t> errors;
};

TEST_F(XMLChangeSequenceTest, TreesStayAcyclicAndPrintable)
{
    const bool longRun = std::getenv("VH_LONG_TESTS") != nullptr;
    const int sequences = longRun ? 200 : 20;
    const int steps = longRun ? 1000 : 200;
    const std::unordered_set<int32_t> allowed { 1023, 1083, 1084, 1087, 1088, 1089, 1117, 1118 };
    // Shared nodes can make a child list reach itself: recursion over such
    // a tree must end in the stack error.
    char here = 0;
    core()->setStackLimit(uintptr_t(&here) - 256 * 1024);

    for (int sequence = 0; sequence < sequences; ++sequence) {
        random.seed(uint32_t(sequence) * 7919u + 1u);
        pool = XMLListObject::create(xmlList(), kNullObjectAtom, nullptr);
        // The fixture lives on the heap, which the collector does not scan.
        XMLListObject* volatile onStack = pool;
        (void)onStack;
        pool->append(x("<r><a k=\"1\"><b/>t</a><c><a/></c></r>")->toAtom());
        pool->append(x("<s>u<b/></s>")->toAtom());
        RecordingFunction onRoot(
            static_cast<FunctionObject*>(prototypeFunction(builtinlib::classes::XML, "toString")));
        RecordingFunction onInner(
            static_cast<FunctionObject*>(prototypeFunction(builtinlib::classes::XMLList, "toString")));
        // The inner function changes the trees again now and then, and
        // sometimes refuses the change by throwing.
        int depth = 0;
        onInner.answer = [&](const std::vector<Atom>&) -> Atom {
            if (depth < 2 && below(4) == 0) {
                ++depth;
                changeCatchingErrors();
                --depth;
            }
            if (below(16) == 0)
                toplevel()->throwTypeError(errors::kError1089);
            return kUndefinedAtom;
        };
        pool->getItem(0)->setNotification(onRoot.toAtom());
        pool->getItem(1)->setNotification(onInner.toAtom());
        someChild(pool->getItem(0))->setNotification(onInner.toAtom());

        for (int step = 0; step < steps; ++step) {
            changeCatchingErrors();
            expectNoParentCycle();
            if (HasFatalFailure()) {
                core()->setStackLimit(0);
                return;
            }
        }
        for (uint32_t i = 0; i < pool->numItems(); ++i) {
            XMLObject* x = pool->getItem(i);
            const Outcome printed = outcomeOf([&] { return x->toXMLString()->toAtom(); });
            EXPECT_TRUE(printed.errorId == 0 || printed.errorId == 1023) << printed.errorId;
        }
    }
    core()->setStackLimit(0);
    for (int32_t id : errors)
        EXPECT_TRUE(allowed.count(id)) << "error " << id;
}

} // namespace
} // namespace tvmplus::xml_object_test

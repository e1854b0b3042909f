// runtime/builtins/classes/XMLObject.cpp: the XML object, its property
// operations by E4X rules, its notifications and the node values of
// [[Insert]] and [[Replace]].
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/classes/XmlValues.h"

#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XmlNames.h"
#include "runtime/builtins/xml/E4XElementNode.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XTreeBuilder.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

Atom stringOrUndefined(String* s)
{
    // A missing string becomes undefined in a notification argument, not a null value.
    return s ? s->toAtom() : kUndefinedAtom;
}

} // namespace

// --- Construction -----------------------------------------------------------------

XMLObject::XMLObject(VTable* vtable, ScriptObject* delegate, E4XNode* node, Namespace* publicNamespace)
    : ScriptObject(vtable, delegate)
    , m_node(nullptr)
    , m_publicNamespace(nullptr)
{
    // The initialiser list sets both fields to null first, so these helpers find a null old value
    // in the field and not uninitialised memory.
    VHgc::GC* collector = gc();
    storeField(collector, this, &m_node, node);
    storeCountedField(collector, this, &m_publicNamespace, publicNamespace);
}

XMLObject::~XMLObject()
{
    // The counted reference has to be given up here. The node is only cleared, because the
    // collector traces it and other objects may still stand for it or for nodes around it.
    releaseFieldOfDying(this, &m_publicNamespace);
    m_node = nullptr;
}

bool XMLObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // The base class traces its own references first, then the two held here are reported. The
    // namespace is reported even though it is also counted.
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_node);
    gc->traceObjectPointer(m_publicNamespace);
    return false;
}

XMLObject* XMLObject::create(XMLClass* cls, E4XNode* node)
{
    // Everything the constructor takes is found first: the allocation comes
    // before the constructor's arguments, and finding the namespace may
    // allocate (and collect) while the new item is not yet an object.
    Namespace* publicNamespace = cls->toplevel()->publicNamespace();
    VTable* ivtable = cls->ivtable();
    ScriptObject* prototype = cls->prototypePtr();
    const uint32_t size = ivtable->traits()->totalSize();
    // The traits may ask for more room than the C++ object has, and the difference is allocated
    // behind it. With a total size of 80 and an object of 56, extra is 24. The comparison keeps
    // the unsigned subtraction from wrapping when the total is not larger.
    const size_t extra = size > sizeof(XMLObject) ? size - sizeof(XMLObject) : 0;
    return new (cls->core()->gc(), kObjectFlags, extra) XMLObject(ivtable, prototype, node, publicNamespace);
}

XMLObject* XMLObject::parse(XMLClass* cls, String* text, Namespace* defaultNamespace)
{
    E4XNode* root = E4XTreeBuilder::parse(cls, text, defaultNamespace, cls->toplevel()->publicNamespace());
    return root ? create(cls, root) : nullptr;
}

XMLClass* XMLObject::xmlClass() const
{
    return builtinlib::XML_class<XMLClass>(toplevel());
}

XMLListClass* XMLObject::xmlListClass() const
{
    return builtinlib::XMLList_class<XMLListClass>(toplevel());
}

uint32_t XMLObject::kind() const
{
    return m_node->getKind();
}

bool XMLObject::getName(Multiname& out) const
{
    return m_node->getName(out, m_publicNamespace);
}

XMLObject* XMLObject::wrap(E4XNode* node) const
{
    // Allocates as create does, but passes on this object's own public namespace and does not look
    // up the running code's. Parents, children and copies reached from one object therefore report
    // names the same way it does. Each call makes a new object, even for a node that already has
    // one.
    XMLClass* cls = xmlClass();
    VTable* ivtable = cls->ivtable();
    ScriptObject* prototype = cls->prototypePtr();
    const uint32_t size = ivtable->traits()->totalSize();
    const size_t extra = size > sizeof(XMLObject) ? size - sizeof(XMLObject) : 0;
    return new (core()->gc(), kObjectFlags, extra) XMLObject(ivtable, prototype, node, m_publicNamespace);
}

XMLObject* XMLObject::deepCopyObject() const
{
    XMLClass* cls = xmlClass();
    // The class's settings for comments and processing instructions are read at the time of the
    // copy, so the result follows their current values and not those in force when the tree was
    // parsed.
    E4XNode* copy = m_node->deepCopy(core(), toplevel(), m_publicNamespace, cls->getIgnoreComments(),
        cls->getIgnoreProcessingInstructions());
    return wrap(copy);
}

XMLObject* XMLObject::parentObject() const
{
    E4XNode* p = m_node->parent();
    return p ? wrap(p) : nullptr;
}

void XMLObject::dispose()
{
    // m_node itself stays set, which keeps the rule that it is never null. The tree is shared, so
    // other objects over its nodes see the effect too.
    m_node->unlinkTree();
}

XMLListObject* XMLObject::newList(Atom target, const Multiname* property)
{
    return XMLListObject::create(xmlListClass(), target, property);
}

Multiname XMLObject::toE4XName(const Multiname& name)
{
    Multiname out;
    toplevel()->qualifyForXml(name, out);
    return out;
}

Multiname XMLObject::toE4XName(Atom name)
{
    Multiname out;
    toplevel()->toXmlName(name, out);
    return out;
}

// --- Object protocol ------------------------------------------------------------------

uint64_t XMLObject::memorySize() const
{
    // The tree is shared by every object over it: only a listener that
    // asks deep sizes is told of it.
    const uint64_t own = ScriptObject::memorySize();
    if (!m_node || !VHgc::asksDeepSizes(VHgc::GC::getGC(this)->memoryListener()))
        return own;
    return own + m_node->treeMemorySize();
}

Atom XMLObject::getAtomProperty(Atom name)
{
    const Multiname m = toE4XName(name);
    uint32_t index;
    // Index names must be caught here because getE4X does not test for them. hasE4X, deleteE4X and
    // putE4X make the test themselves, so their callers pass the name straight on.
    if (isXmlIndexName(m, index))
        return getUintProperty(index);
    return getE4X(m)->toAtom();
}

void XMLObject::setAtomProperty(Atom name, Atom value)
{
    putE4X(toE4XName(name), value);
}

bool XMLObject::deleteAtomProperty(Atom name)
{
    return deleteE4X(toE4XName(name));
}

bool XMLObject::hasAtomProperty(Atom name)
{
    return hasE4X(toE4XName(name));
}

Atom XMLObject::getMultinameProperty(const Multiname* name)
{
    const Multiname m = toE4XName(*name);
    uint32_t index;
    if (isXmlIndexName(m, index))
        return getUintProperty(index);
    return getE4X(m)->toAtom();
}

void XMLObject::setMultinameProperty(const Multiname* name, Atom value)
{
    putE4X(toE4XName(*name), value);
}

bool XMLObject::deleteMultinameProperty(const Multiname* name)
{
    return deleteE4X(toE4XName(*name));
}

bool XMLObject::hasMultinameProperty(const Multiname* name)
{
    return hasE4X(toE4XName(*name));
}

Atom XMLObject::getUintProperty(uint32_t index)
{
    return index == 0 ? toAtom() : kUndefinedAtom;
}

void XMLObject::setUintProperty(uint32_t, Atom)
{
    toplevel()->throwTypeError(errors::kError1087);
}

bool XMLObject::deleteUintProperty(uint32_t)
{
    // Reports success and changes nothing, as deleteE4X does for an index name.
    return true;
}

bool XMLObject::hasUintProperty(uint32_t index)
{
    return index == 0;
}

Atom XMLObject::defaultValue()
{
    return toString()->toAtom();
}

String* XMLObject::defaultStringValue()
{
    return toString();
}

int32_t XMLObject::nextNameIndex(int32_t index)
{
    // Enumeration has one step: 0 starts it and gives 1, and 1 gives 0, which ends it. At position
    // 1 nextName answers the string "0" and nextValue this object, so positions are one higher
    // than the names they stand for.
    return index == 0 ? 1 : 0;
}

Atom XMLObject::nextName(int32_t index)
{
    return index == 1 ? core()->internInt(0)->toAtom() : kNullObjectAtom;
}

Atom XMLObject::nextValue(int32_t index)
{
    return index == 1 ? toAtom() : kUndefinedAtom;
}

Atom XMLObject::getDescendants(const Multiname* name)
{
    return descendantsE4X(toE4XName(*name))->toAtom();
}

Atom XMLObject::callProperty(const Multiname* name, int32_t argc, Atom* argv)
{
    ScriptObject* proto = getDelegate();
    // Methods are looked up on the prototype first, since a lookup on the object itself would
    // select children. A child element called name therefore does not hide the method name().
    Atom f = proto ? proto->getMultinameProperty(name) : kUndefinedAtom;
    if (f == kUndefinedAtom) {
        f = getMultinameProperty(name);
        XMLListObject* list = asList(core(), f);
        // An empty list means no child has this name. For <a>abc</a>, a call of toUpperCase finds
        // nothing on the prototype and no such child, so the receiver in argv[0] becomes the
        // string "abc" and the call is made on that.
        if (list && list->numItems() == 0 && m_node->hasSimpleContent()) {
            // A String method on the text of simple content.
            argv[0] = toString()->toAtom();
            return tvmplus::callProperty(toplevel(), name, argc, argv);
        }
    }
    // The cast below needs a real object. Undefined gets here when, for example, the name is an
    // index other than 0.
    if (!atomIsObject(f) || atomIsNull(f))
        toplevel()->throwTypeError1(errors::kError1006, core()->constant(ConstantString::value));
    argv[0] = toAtom();
    return atomPointer<ScriptObject>(f)->call(argc, argv);
}

// --- E4X operations ---------------------------------------------------------------------

void XMLObject::appendMatches(const E4XNode* node, const Multiname& name, Namespace* pub, XMLListObject* into)
{
    // An attribute name looks only at attributes and any other name only at children, so an
    // attribute and a child element with the same name never end up in one result. Matches are
    // appended in the order the node holds them.
    if (name.isAttribute()) {
        for (uint32_t i = 0; i < node->attributeCount(); ++i) {
            E4XNode* a = node->getAttributeAt(i);
            if (xmlAttributeMatches(name, a, pub))
                into->appendNode(a);
        }
    } else {
        for (uint32_t i = 0; i < node->childCount(); ++i) {
            E4XNode* c = node->getChildAt(i);
            if (xmlChildMatches(name, c, pub))
                into->appendNode(c);
        }
    }
}

XMLListObject* XMLObject::getE4X(const Multiname& name)
{
    // The list is told which object and name it was selected by. The list made in descendantsE4X
    // gets a null target and no property instead.
    XMLListObject* list = newList(toAtom(), &name);
    appendMatches(m_node, name, m_publicNamespace, list);
    return list;
}

bool XMLObject::hasE4X(const Multiname& name)
{
    uint32_t index;
    if (isXmlIndexName(name, index))
        return index == 0;
    // The same matching as appendMatches, but it stops at the first hit and builds no list.
    if (name.isAttribute()) {
        for (uint32_t i = 0; i < m_node->attributeCount(); ++i)
            if (xmlAttributeMatches(name, m_node->getAttributeAt(i), m_publicNamespace))
                return true;
        return false;
    }
    for (uint32_t i = 0; i < m_node->childCount(); ++i)
        if (xmlChildMatches(name, m_node->getChildAt(i), m_publicNamespace))
            return true;
    return false;
}

namespace {

// Removes attribute index of element and reports it.
void removeAttributeAt(XMLObject* owner, uint32_t index)
{
    // The attribute is fetched before it leaves the list, and its name and value are read from the
    // detached node. The report comes last, so notification functions already see the element
    // without the attribute.
    E4XNode* element = owner->node();
    E4XNode* a = element->getAttributeAt(index);
    a->setParent(nullptr);
    element->getAttributes()->list.removeAt(index);
    Multiname name;
    const bool named = a->getName(name, owner->publicNamespace());
    owner->notifyNodeChange("attributeRemoved", named ? stringOrUndefined(name.name()) : kUndefinedAtom,
        stringOrUndefined(a->getValue()));
}

} // namespace

bool XMLObject::deleteE4X(const Multiname& name)
{
    uint32_t index;
    if (isXmlIndexName(name, index))
        return true;
    if (name.isAttribute()) {
        // The index moves on only when nothing was removed, because a removal shifts the next
        // attribute into the same place. With matches at 1 and 2, removing 1 brings the second
        // match to 1. The count is read again on each pass, as a notification function may have
        // changed the attributes.
        for (uint32_t i = 0; i < m_node->attributeCount();) {
            if (xmlAttributeMatches(name, m_node->getAttributeAt(i), m_publicNamespace))
                removeAttributeAt(this, i);
            else
                ++i;
        }
        return true;
    }
    for (uint32_t i = 0; i < m_node->childCount();) {
        E4XNode* child = m_node->getChildAt(i);
        if (!xmlChildMatches(name, child, m_publicNamespace)) {
            ++i;
            continue;
        }
        m_node->deleteChildAt(i);
        // Only removed elements are reported; texts, comments and other kinds go silently. The
        // chain is tested first so that no object is made for the child when nobody listens.
        if (child->getKind() == kE4XElement && hasNotificationInChain(m_node))
            notifyChildChange("nodeRemoved", wrap(child)->toAtom(), nullptr);
    }
    // The answer is true even when nothing matched.
    return true;
}

int32_t XMLObject::removeLaterMatches(const Multiname& name)
{
    // found holds the lowest match so far, and it is removed once a lower one turns up. With
    // matches at 1, 3 and 4, meeting 3 deletes 4, meeting 1 deletes 3, and the result is 1. Going
    // from the end, a deletion shifts only entries above k, so the positions still to be searched
    // keep their numbers.
    int32_t found = -1;
    for (int32_t k = int32_t(m_node->childCount()) - 1; k >= 0; --k) {
        // A notification function may have changed the children meanwhile.
        if (uint32_t(k) >= m_node->childCount())
            continue;
        if (!xmlChildMatches(name, m_node->getChildAt(uint32_t(k)), m_publicNamespace))
            continue;
        if (found >= 0 && uint32_t(found) < m_node->childCount()) {
            E4XNode* removed = m_node->getChildAt(uint32_t(found));
            m_node->deleteChildAt(uint32_t(found));
            if (removed->getKind() == kE4XElement && hasNotificationInChain(m_node))
                notifyChildChange("nodeRemoved", wrap(removed)->toAtom(), nullptr);
        }
        found = k;
    }
    return found;
}

void XMLObject::putE4X(const Multiname& name, Atom value)
{
    uint32_t index;
    if (isXmlIndexName(name, index))
        toplevel()->throwTypeError(errors::kError1087);
    // Nodes other than elements ignore the assignment without an error, but an index name has
    // already thrown for every kind of node.
    if (m_node->getKind() != kE4XElement)
        return;
    TvmCore* core = this->core();
    Toplevel* toplevel = this->toplevel();

    // The value stored: texts and attributes as their strings, other XML
    // values as deep copies, everything else as its string.
    Atom c;
    // The copy is made before any child or attribute is touched, so a value taken from this same
    // tree is read while it is still whole. A list with a single text or attribute turns into a
    // string here, and is later handled like any other plain value.
    if (XMLListObject* list = asList(core, value)) {
        c = list->numItems() == 1 && isTextOrAttribute(list->getNodeAt(0))
            ? core->atomToString(value)->toAtom()
            : list->deepCopy()->toAtom();
    } else if (XMLObject* x = asXml(core, value)) {
        c = isTextOrAttribute(x->node()) ? x->toString()->toAtom() : x->deepCopyObject()->toAtom();
    } else {
        c = core->atomToString(value)->toAtom();
    }

    if (name.isAttribute()) {
        String* text;
        // The items' texts are joined with single spaces, so a list of <a>1</a> and <a>2</a> gives
        // the attribute value "1 2".
        if (XMLListObject* list = asList(core, c)) {
            text = core->emptyString();
            for (uint32_t i = 0, n = list->numItems(); i < n; ++i) {
                if (i > 0)
                    text = core->concatStrings(text, core->charString(' '));
                text = core->concatStrings(text, list->getItem(i)->toString());
            }
        } else {
            text = core->atomToString(c);
        }
        // The first match is kept to take the new value and the later ones are removed. With
        // matches at 0, 2 and 3, found is 0 and index 2 is removed twice, since the last match
        // slides down.
        int32_t found = -1;
        for (uint32_t i = 0; i < m_node->attributeCount();) {
            if (!xmlAttributeMatches(name, m_node->getAttributeAt(i), m_publicNamespace)) {
                ++i;
            } else if (found < 0) {
                found = int32_t(i++);
            } else {
                removeAttributeAt(this, i);
            }
        }
        // The bound is tested again because the removals above may have run notification functions
        // that changed the attributes.
        if (found >= 0 && uint32_t(found) < m_node->attributeCount()) {
            E4XNode* a = m_node->getAttributeAt(uint32_t(found));
            String* previous = a->getValue();
            a->setValue(text);
            Multiname an;
            a->getName(an, m_publicNamespace);
            notifyNodeChange("attributeChanged", stringOrUndefined(an.name()), stringOrUndefined(previous));
            return;
        }
        // "@*" names no attribute to create.
        if (!name.name())
            return;
        // Only a name with exactly one namespace gives it to the new attribute; with none or
        // several the attribute gets none.
        Namespace* ns = name.namespaceCount() == 1 ? name.namespaceAt(0) : nullptr;
        E4XNode* a = E4XValueNode::create(core->gc(), kE4XAttribute, m_node, text);
        a->setName(core, name.name(), ns);
        m_node->addAttribute(a);
        m_node->addInScopeNamespace(core, ns, m_publicNamespace);
        notifyNodeChange("attributeAdded", name.name()->toAtom(), text->toAtom());
        return;
    }

    // The any name has no string to check, so it is let through. Any other name that is not a
    // valid XML name makes the assignment do nothing.
    if (!name.isAnyName() && !core->isXMLName(name.name()->toAtom()))
        return;
    // A plain value assigned to a proper name becomes the text of a child element with that name:
    // "5" assigned to a on <x/> gives <x><a>5</a></x>. With the any name there is no element name
    // to use, so the value goes directly into the child's place.
    const bool primitiveAssign = !asList(core, c) && !asXml(core, c) && !name.isAnyName();
    int32_t i = removeLaterMatches(name);
    if (i < 0) {
        // Without a match the position is one past the last child, which replaceValue treats as an
        // append.
        i = int32_t(m_node->childCount());
        if (primitiveAssign) {
            Namespace* ns
                = name.namespaceCount() == 1 ? name.namespaceAt(0) : toplevel->defaultXmlNamespace();
            E4XElementNode* e = E4XElementNode::create(core->gc(), m_node);
            e->setName(core, name.name(), ns);
            replaceValue(toplevel, m_node, uint32_t(i), wrap(e)->toAtom(), kUndefinedAtom);
            e->addInScopeNamespace(core, ns, m_publicNamespace);
        }
    }
    if (primitiveAssign) {
        E4XNode* y = m_node->getChildAt(uint32_t(i));
        if (!y)
            return;
        // The first old child is remembered here because the children are cleared before the new
        // text is stored. replaceValue then finds nothing at index 0 and uses pastValue as the
        // detail of "textSet".
        Atom pastValue = kUndefinedAtom;
        if (hasNotificationInChain(y)) {
            XMLObject* yo = wrap(y);
            for (uint32_t k = 0; k < y->childCount(); ++k) {
                E4XNode* child = y->getChildAt(k);
                // Sent while the children are still in place, unlike in deleteE4X, where the
                // report follows the removal.
                if (child->getKind() == kE4XElement)
                    yo->notifyChildChange("nodeRemoved", wrap(child)->toAtom(), nullptr);
            }
            if (y->childCount() > 0)
                pastValue = wrap(y->getChildAt(0))->toAtom();
        }
        // Scripts may still hold objects over the old children, so each is cut from its parent
        // before the list is dropped.
        for (uint32_t k = 0; k < y->childCount(); ++k)
            y->getChildAt(k)->setParent(nullptr);
        y->clearChildren();
        String* text = core->atomToString(c);
        // An empty string leaves the element without children, not with an empty text node, and no
        // "textSet" is sent.
        if (!text->isEmpty())
            replaceValue(toplevel, y, 0, text->toAtom(), pastValue);
        return;
    }
    E4XNode* previous = replaceValue(toplevel, m_node, uint32_t(i), c, kUndefinedAtom);
    // An empty list assigned where nothing matched leaves no child at i. With two children, i is
    // 2, replaceValue opens and removes that entry, the count is 2 again, and nothing is reported.
    // Otherwise the child now at i is sent, with the old node as detail if there was one.
    if (hasNotificationInChain(m_node) && uint32_t(i) < m_node->childCount())
        notifyChildChange(previous ? "nodeChanged" : "nodeAdded",
            wrap(m_node->getChildAt(uint32_t(i)))->toAtom(), previous);
}

// The descendants of node that name selects, in document order, each
// element's attributes before its children's.
void XMLObject::appendDescendants(
    TvmCore* core, const E4XNode* node, const Multiname& name, Namespace* pub, XMLListObject* into)
{
    // The recursion goes as deep as the tree, so the stack is checked at every level.
    core->stackCheck(nullptr);
    if (name.isAttribute()) {
        for (uint32_t i = 0; i < node->attributeCount(); ++i) {
            E4XNode* a = node->getAttributeAt(i);
            if (xmlAttributeMatches(name, a, pub))
                into->appendNode(a);
        }
    }
    // Children are visited for attribute names too, because their own attributes may match. A
    // matching child is appended before the search enters it, so for <x><a><a/></a></x> the outer
    // a comes first. The starting node itself is never a result, though its attributes can be.
    for (uint32_t i = 0; i < node->childCount(); ++i) {
        E4XNode* child = node->getChildAt(i);
        if (!name.isAttribute() && xmlChildMatches(name, child, pub))
            into->appendNode(child);
        if (child->getKind() == kE4XElement)
            appendDescendants(core, child, name, pub, into);
    }
}

XMLListObject* XMLObject::descendantsE4X(const Multiname& name)
{
    XMLListObject* list = newList(kNullObjectAtom, nullptr);
    appendDescendants(core(), m_node, name, m_publicNamespace, list);
    return list;
}

// --- Notifications ------------------------------------------------------------------------

bool XMLObject::hasNotificationInChain(const E4XNode* node)
{
    // The walk includes node itself. Callers use it to avoid making objects for reports that
    // nobody would receive.
    for (const E4XNode* n = node; n; n = n->parent())
        if (n->getNotification())
            return true;
    return false;
}

void XMLObject::notifyNodeChange(const char* kind, Atom value, Atom detail)
{
    if (!hasNotificationInChain(m_node))
        return;
    dispatchNotification(toplevel(), m_node, wrap(m_node), kind, value, detail);
}

void XMLObject::notifyChildChange(const char* kind, Atom value, const E4XNode* detailNode)
{
    if (!hasNotificationInChain(m_node))
        return;
    TvmCore* core = this->core();
    if (!core->atomToXML(value) && !core->atomToXMLList(value))
        return;
    const Atom detail = detailNode ? wrap(const_cast<E4XNode*>(detailNode))->toAtom() : kUndefinedAtom;
    dispatchNotification(toplevel(), m_node, wrap(m_node), kind, value, detail);
}

void XMLObject::dispatchNotification(
    Toplevel* toplevel, E4XNode* start, XMLObject* target, const char* kind, Atom value, Atom detail)
{
    TvmCore* core = toplevel->core();
    const Atom kindAtom = core->internStringLatin1(kind)->toAtom();
    // The next parent is read only after the function returns, so a function that moves the node
    // also changes which ancestors are told.
    for (E4XNode* n = start; n; n = n->parent()) {
        ScriptObject* f = n->getNotification();
        if (!f)
            continue;
        // The receiver null gives a function its global object; a method
        // closure keeps its own.
        Atom argv[6]
            = { kNullObjectAtom, target->wrap(n)->toAtom(), kindAtom, target->toAtom(), value, detail };
        f->call(5, argv);
    }
}

// --- Node values ---------------------------------------------------------------------------

void XMLObject::insertValue(Toplevel* toplevel, E4XNode* node, uint32_t index, Atom value)
{
    if (node->getKind() != kE4XElement)
        return;
    TvmCore* core = toplevel->core();
    if (XMLListObject* list = asList(core, value)) {
        const uint32_t n = list->numItems();
        if (n == 0)
            return;
        // Every item is checked before the first is inserted, so a refused list leaves the
        // children as they were.
        for (uint32_t j = 0; j < n; ++j)
            if (node->isSelfOrAncestor(list->getNodeAt(j)))
                toplevel->throwTypeError(errors::kError1118);
        if (node->childCount() == 0)
            node->ensureChildList();
        // The nodes themselves are linked in, not copies, and index + j keeps their order: two
        // items inserted at 1 end up at 1 and 2.
        for (uint32_t j = 0; j < n; ++j) {
            E4XNode* item = list->getNodeAt(j);
            item->setParent(node);
            node->insertChildAt(index + j, item);
        }
        return;
    }
    if (XMLObject* x = asXml(core, value)) {
        if (node->isSelfOrAncestor(x->node()))
            toplevel->throwTypeError(errors::kError1118);
    } else {
        // Converting to a string can run script and throw, so it happens before an entry is opened
        // for the value.
        value = core->atomToString(value)->toAtom();
    }
    if (node->childCount() == 0)
        node->ensureChildList();
    // A position past the end becomes an append: with two children, index 9 becomes 2. The null
    // entry then shifts later children up, and replaceValue fills it without displacing a node.
    index = index > node->childCount() ? node->childCount() : index;
    node->insertChildAt(index, nullptr);
    replaceValue(toplevel, node, index, value, kUndefinedAtom);
}

E4XNode* XMLObject::replaceValue(
    Toplevel* toplevel, E4XNode* node, uint32_t index, Atom value, Atom pastValue)
{
    if (node->getKind() != kE4XElement)
        return nullptr;
    TvmCore* core = toplevel->core();
    XMLObject* x = asXml(core, value);
    // Refused before the child list changes, so no empty entry stays.
    if (x && x->kind() == kE4XElement && node->isSelfOrAncestor(x->node()))
        toplevel->throwTypeError(errors::kError1118);
    // An index past the end is cut down to the child count and an empty entry is opened there, so
    // the steps below can rely on the entry existing. previous is then null.
    if (index >= node->childCount()) {
        index = node->childCount();
        node->ensureChildList();
        node->setChildAt(index, nullptr);
    }
    E4XNode* previous = node->getChildAt(index);
    // The node is moved in without a copy; putE4X has already made one where it needs it. An
    // attribute cannot be a child, so it falls through to the end and is stored as a text node
    // with its value.
    if (x && x->node()->getKind() != kE4XAttribute) {
        E4XNode* child = x->node();
        if (previous && previous != child)
            previous->setParent(nullptr);
        child->setParent(node);
        node->setChildAt(index, child);
        return previous;
    }
    if (asList(core, value)) {
        // The old entry goes first and the items take its place, so a list of three raises the
        // child count by two and an empty list just removes the child. insertValue does not call
        // back here for a list, so the two methods do not recurse further.
        node->deleteChildAt(index);
        insertValue(toplevel, node, index, value);
        return previous;
    }
    String* text = core->atomToString(value);
    E4XNode* t = E4XValueNode::create(core->gc(), kE4XText, node, text);
    if (previous)
        previous->setParent(nullptr);
    node->setChildAt(index, t);
    // The new text node already has node as its parent, so the search goes up through the element
    // even though the text has no function of its own.
    if (hasNotificationInChain(t)) {
        // The detail is the replaced node's value, or null if it has none. If nothing was
        // replaced, it is whatever the caller handed over: when putE4X turns <a>3</a> into
        // <a>5</a>, that is an object over the old text "3".
        const Atom detail = previous
            ? (previous->getValue() ? previous->getValue()->toAtom() : kNullObjectAtom)
            : pastValue;
        XMLClass* cls = builtinlib::XML_class<XMLClass>(toplevel);
        // This method is static and has no object to take a public namespace from, so the target
        // gets the running code's through create.
        XMLObject* target = XMLObject::create(cls, t);
        dispatchNotification(toplevel, t, target, "textSet", text->toAtom(), detail);
    }
    return previous;
}

} // namespace tvmplus

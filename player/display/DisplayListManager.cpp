// player/display/DisplayListManager.cpp
#include "player/display/DisplayListManager.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

DisplayListManager::~DisplayListManager()
{
    // Registered iterators point at the elements deleted below, so they are stopped first.
    endIterations();
    while (Element* element = m_head) {
        m_head = element->next;
        delete element;
    }
}

// Stops every registered walk: the iterators stay registered, but their next() returns null from
// here on. Unregistered iterators are not reached.
void DisplayListManager::endIterations()
{
    for (uint32_t i = 0; i < m_iterators.length(); ++i)
        m_iterators.get(i)->m_current = nullptr;
}

DisplayList* DisplayListManager::addDisplayList(std::unique_ptr<DisplayList> list)
{
    endIterations();
    // New lists go to the head, so walks meet the newest first.
    auto* element = new Element { std::move(list), m_head };
    m_head = element;
    // The first list added becomes the main one, which removeDisplayList refuses to remove.
    if (!m_main)
        m_main = element->displayList.get();
    if (m_focusDispatch)
        element->displayList->setFocusEventDispatch(m_focusDispatch, m_focusDispatchContext);
    return element->displayList.get();
}

// The pair is also stored, so that lists added later receive it in addDisplayList.
void DisplayListManager::setFocusEventDispatch(FocusEventDispatch dispatch, void* context)
{
    m_focusDispatch = dispatch;
    m_focusDispatchContext = context;
    for (Element* element = m_head; element; element = element->next)
        element->displayList->setFocusEventDispatch(dispatch, context);
}

bool DisplayListManager::removeDisplayList(DisplayList* list)
{
    if (!list || list == m_main)
        return false;
    // link addresses the pointer that leads to the element, so the head is unlinked the same way
    // as one further down.
    for (Element** link = &m_head; *link; link = &(*link)->next) {
        Element* element = *link;
        if (element->displayList.get() != list)
            continue;
        // Reached only once the list is found: a failed removal leaves running walks alone.
        endIterations();
        *link = element->next;
        // The head's element goes too: a list removed while newest would
        // otherwise stay allocated with nothing pointing at it.
        delete element;
        return true;
    }
    return false;
}

// A node belongs to the list whose top it shares; a null node, or a top that no list has, gives
// null.
DisplayList* DisplayListManager::listShowing(SObject* node) const
{
    if (!node)
        return nullptr;
    SObject* top = node->top();
    for (Element* element = m_head; element; element = element->next)
        if (element->displayList->top() == top)
            return element->displayList.get();
    return nullptr;
}

// Compares addresses without dereferencing list, so a pointer to a list already deleted may be
// asked about.
bool DisplayListManager::contains(const DisplayList* list) const
{
    for (Element* element = m_head; element; element = element->next)
        if (element->displayList.get() == list)
            return true;
    return false;
}

// An unregistered iterator is not stopped when a list is removed, so no removal may happen during
// its walk.
DisplayListIterator::DisplayListIterator(DisplayListManager& manager, bool registered)
    : m_manager(&manager)
    , m_current(manager.m_head)
    , m_registered(registered)
{
    if (registered)
        manager.m_iterators.add(this);
}

DisplayListIterator::~DisplayListIterator()
{
    end();
}

DisplayList* DisplayListIterator::next()
{
    if (!m_current)
        return nullptr;
    DisplayList* list = m_current->displayList.get();
    // Moves on before returning. If the caller then adds or removes a list, a registered walk ends
    // early, even with lists left.
    m_current = m_current->next;
    return list;
}

void DisplayListIterator::end()
{
    m_current = nullptr;
    if (!m_registered)
        return;
    // Cleared so that a second call, such as the destructor's after an explicit end(), returns
    // before touching the manager.
    m_registered = false;
    const int32_t at = m_manager->m_iterators.indexOf(this);
    if (at >= 0)
        m_manager->m_iterators.removeAt(uint32_t(at));
}

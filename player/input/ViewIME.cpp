// player/input/ViewIME.cpp: the platform's input method as the view sees
// it. While the user composes, the platform keeps the composition's text
// and clauses here (and may show it in the focused field through the
// text-input client); when it confirms, commitIMEText decides who puts the
// text in: the platform itself, or the view, which inserts it into the
// field that has the text focus or hands it to the focused object.
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/IMEClient.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

void View::setIMEClient(IIMEClientInterface* client)
{
    // A client that is a collected object (a text field's) is counted for
    // as long as the view holds it.
    tvmplus::ScriptObject* object = dynamic_cast<tvmplus::ScriptObject*>(client);
    if (object)
        tvmplus::retainCounted(object);
    tvmplus::ScriptObject* old = m_held.imeClientObject;
    m_held.imeClientObject = object;
    m_imeClient = client;
    if (old)
        tvmplus::releaseCounted(old);
}

IIMEClientInterface* View::imeClient() const
{
    if (m_imeClient)
        return m_imeClient;
    SObject* focus = m_list->focusNode();
    return focus ? dynamic_cast<IIMEClientInterface*>(focus->scriptObject()) : nullptr;
}

IMECompositionClauses& View::imeClauses()
{
    if (!m_imeClauses)
        m_imeClauses = std::make_unique<IMECompositionClauses>();
    return *m_imeClauses;
}

std::u16string& View::imeText()
{
    if (!m_imeText)
        m_imeText = std::make_unique<std::u16string>();
    return *m_imeText;
}

void View::cancelIMEComposition()
{
    m_imeComposing = false;
    if (m_imeClauses)
        m_imeClauses->clear();
    m_imeText.reset();
}

void View::commitIMEText(uint32_t code)
{
    if (m_imeComposing)
        return;
    if (m_client->imeHandles(code)) {
        m_client->imeCommit();
        return;
    }
    if (!m_client->imeAccepts(code) || m_imeClient)
        insertIMEText(code);
}

void View::insertIMEText(uint32_t code)
{
    enterPlayer(m_player, [&] {
        const std::u16string text = m_imeText ? *m_imeText : std::u16string();
        // A field made by script holds the focus without the text focus,
        // which follows only fields placed from a movie: the focused node's
        // field takes the text all the same.
        SObject* focus = m_list->focusNode();
        SObject* field = m_list->textFocus() ? m_list->textFocus() : focus;
        const TextFieldInputHooks& fields = textFieldInputHooks();
        if (field && field->editText()) {
            if (fields.insertIMEText)
                fields.insertIMEText(field, text);
        } else if (m_imeClient) {
            // The client a listener gave confirms its own composition.
            m_imeClient->unmarkText(text);
        } else if (focus) {
            if (InputScriptHooks* hooks = m_player->inputScriptHooks())
                hooks->dispatchIMEText(focus, text, code);
        }
        // The composition is over once its text went in.
        if (m_imeClauses)
            m_imeClauses->clear();
        m_imeText.reset();
    });
}

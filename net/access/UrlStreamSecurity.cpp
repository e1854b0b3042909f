// net/access/UrlStreamSecurity.cpp
#include "net/access/UrlStreamSecurity.h"

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"

// Ends a check that is still pending: any verdict but 1 is first reported, when the requester has
// a table, and answer() then settles the state and runs the completion.
void UrlStreamSecurity::complete(int32_t verdict)
{
    const bool allowed = verdict == 1;
    if (m_state != State::Pending)
        return;
    SecurityContextTable* table = m_requester ? m_requester->table() : nullptr;
    if (!allowed && table && !table->host()->shuttingDown()) {
        const std::string& named = reportUrl.empty() ? m_targetUrl : reportUrl;
        table->report(7, named.c_str(), requesterUrl.c_str());
    }
    answer(verdict);
}

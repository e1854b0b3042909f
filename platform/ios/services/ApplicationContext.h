// platform/ios/services/ApplicationContext.h
//
// The security context of the packaged application's own content, which
// is trusted: sandbox type 4 with the policy of that type, so that the
// sandbox checks let it through (isApplicationSandbox).
#pragma once

class SecurityContext;

void makeApplicationContext(SecurityContext* context);
bool isApplicationSandbox(const SecurityContext* context);

// platform/ios/app/CTApplication.h
//
// CTApplication: the application object. It keeps the process arguments
// (the executable first), the delegate and the iOS player, which is set
// once, when the script VM is entered; until then nothing ticks a player.
#pragma once

#include <string>
#include <vector>

class CTAppController;
class CTPlayer;

class CTApplication {
public:
    CTApplication(int argc, char** argv);
    ~CTApplication();
    CTApplication(const CTApplication&) = delete;
    CTApplication& operator=(const CTApplication&) = delete;

    // The one application of the process while it exists (null otherwise).
    static CTApplication* shared();

    const std::vector<std::string>& arguments() const { return m_arguments; }
    CTAppController* delegate() const { return m_delegate; }
    void setDelegate(CTAppController* delegate) { m_delegate = delegate; }
    CTPlayer* platformPlayer() const { return m_player; }
    void setPlatformPlayer(CTPlayer* player) { m_player = player; }

private:
    std::vector<std::string> m_arguments;
    CTAppController* m_delegate = nullptr;
    CTPlayer* m_player = nullptr;
};

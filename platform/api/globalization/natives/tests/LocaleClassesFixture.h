// platform/api/globalization/natives/tests/LocaleClassesFixture.h
//
// A player core whose platform offers a fixed list of locales with a fixed
// current locale, and instances of the platform library's classes made as
// script code makes them.
#pragma once

#include "gen/platform/PlatformBlock.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {

class LocaleClassesFixture : public PlayerCoreFixture {
protected:
    LocaleClassesFixture(const std::vector<std::string>& offered, const std::string& current)
    {
        globalization::setPlatformAvailableLocales(offered);
        globalization::setPlatformCurrentLocale(current);
        m_toplevel = newToplevel();
    }
    ~LocaleClassesFixture() override
    {
        globalization::releaseAvailableLocales();
        globalization::clearPlatformLocaleSettings();
    }

    // A new instance of a platform class; null (and the error's id in
    // *errorId) when the constructor throws.
    template <typename T>
    T* make(int32_t classNumber, std::vector<Atom> arguments, int32_t* errorId = nullptr,
        std::string* message = nullptr)
    {
        ClassClosure* type = m_toplevel->platformClass(classNumber);
        arguments.insert(arguments.begin(), type->toAtom());
        try {
            T* made = atomPointer<T>(type->construct(int32_t(arguments.size() - 1), arguments.data()));
            keep(made);
            return made;
        } catch (const ScriptException& e) {
            if (errorId)
                *errorId = errorIdOf(e);
            if (message)
                *message = messageOf(e);
            return nullptr;
        }
    }

    PlayerToplevel* m_toplevel = nullptr;
};

} // namespace tvmplus::player_vm_test

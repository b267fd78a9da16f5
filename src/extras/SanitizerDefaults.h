#pragma once
// Included once by each program's entry. The web engine's own code (not built by us) mixes sized
// deletes and keeps allocations until exit; under the sanitizers that is not ours to report. The
// speech service's client library reads its voice list with strstr over a growing buffer, which the
// sanitizer's strstr check turns into minutes, so that check is left out; it and the session bus
// library keep small allocations until exit.
#if defined(__SANITIZE_ADDRESS__)
#define TW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TW_ADDRESS_SANITIZER
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0:intercept_strstr=0";
}
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libspeechd.so\nleak:libdbus-1.so\nleak:libQt6DBus.so\n";
}
#endif

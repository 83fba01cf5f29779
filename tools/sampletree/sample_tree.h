// The sample FidoNet tree that the reader starts on when no real one is at
// hand: a FastEcho configuration listing JAM echo areas, their bases, a
// netmail directory, a nodelist and a pointlist, laid out as drive D of a
// point's machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvina::sampletree {

// One echo area as the tree lists it.
struct SampleEcho {
    std::string tag;          // "RU.FIDO"
    std::string dosPath;      // "d:\fido\echo\ru.fido", the JAM base without extension
    std::string description;  // CP866, as a tosser stores it
    size_t messages;
    std::optional<uint32_t> lastRead;  // none: an empty .jlr, nobody has read yet
};

std::vector<SampleEcho> SampleEchoes();

// Where the files go below the drive D directory, relative, '/'-separated.
inline constexpr char kFastEchoConfig[] = "fido/fe/fastecho.cfg";
inline constexpr char kNetmailDirectory[] = "fido/mail/kelmo";
// The same areas as the tosser configurations of Linux systems list them:
// crashmail's (relative paths, from fido/, where crashmail runs) and husky's
// (a main file that includes the echo areas). Text in UTF-8, as written on
// Linux.
inline constexpr char kCrashmailPrefs[] = "fido/etc/crashmail.prefs";
inline constexpr char kFidoconfig[] = "fido/etc/fidoconfig";
inline constexpr char kFidoconfigAreas[] = "fido/etc/fidoconfig.areas";
inline constexpr char kSampleSysop[] = "Pavel Kelmo";
inline constexpr char kSampleAddress[] = "2:5020/1234.5";
inline constexpr char kNodelist[] = "fido/nodelist/nodelist.353";
inline constexpr char kPointlist[] = "fido/nodelist/pnt5020.353";
inline constexpr uint16_t kNetmailLastRead = 2;

// Writes the tree below `root`: drive D's files under root/d, and an empty
// root/f for the nodelist listing. Returns false with a reason in `error`
// when a file cannot be written.
bool WriteSampleTree(const std::string& root, std::string& error);

}  // namespace korvina::sampletree

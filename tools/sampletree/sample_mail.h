// What the sample tree holds, written as a person would read it: UTF-8
// text with '\n' line ends. sample_tree.cpp turns it into the bytes a
// tosser stores (CP866, CR line ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvina::sampletree {

struct Letter {
    std::string from, to, subject;  // names in Latin letters, subject in Russian
    std::string fromAddress;        // "2:5020/777" or "2:5020/1234.5"
    std::string body;               // greeting to origin line
    std::string msgidSerial;        // eight hex digits
    std::string replySerial;        // the MSGID serial of the letter answered, or empty
    std::string replyAddress;       // and its address
    std::string pid;                // the writer's program, or empty
    bool kludgesOnly = false;       // a letter without any text, as robots send
};

struct Area {
    std::string tag, file, description;  // file: base name below d:\fido\echo
    std::vector<Letter> letters;
    std::optional<uint32_t> lastRead;
};

struct NetLetter {
    Letter letter;
    std::string toAddress;
    std::string date;  // "18 Dec 26  21:14:05"
};

std::vector<Area> SampleAreas();
std::vector<NetLetter> SampleNetmail();
// Nodelist and pointlist texts, '\n' line ends.
std::string SampleNodelist();
std::string SamplePointlist();

}  // namespace korvina::sampletree

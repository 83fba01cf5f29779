// The listing's addresses against a real nodelist tool: crashmail's crashlist
// indexes the same nodelist and crashgetnode looks each address up. Every
// system the listing names must be found there under that address, with the
// same name. (crashlist leaves Down systems out of its index, so they are
// checked by the compiler's own tests only.) Skips itself when crashmail's
// tools are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/nodelist/nodelist_compiler.h"
#include "nodelist_test_env.h"

namespace korvina {
namespace {

using testing::NodelistTest;

std::string Output(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        out += buffer;
    return out;
}

bool Installed(const char* tool) {
    return Output(std::string("command -v ") + tool + " 2>/dev/null").find(tool) !=
           std::string::npos;
}

class Crashlist : public NodelistTest {};

TEST_F(Crashlist, EveryKindIsListedWhereCrashgetnodeFindsIt) {
    if (!Installed("crashlist") || !Installed("crashgetnode"))
        GTEST_SKIP() << "crashmail's crashlist and crashgetnode are not installed";
    const std::string nodelist =
        ";A nodelist of every kind\r\n"
        "Zone,2,Zone_Two,Europe,Zone_Coord,-Unpublished-,300\r\n"
        ",20,Zone_Node,Lisboa,Op,-Unpublished-,300\r\n"
        "Region,50,Region_Fifty,Russia,Reg_Coord,-Unpublished-,300\r\n"
        ",10,Region_Node,Tver,Op,-Unpublished-,300\r\n"
        "Host,5020,Moscow_Net,Moscow,Host_Coord,-Unpublished-,300\r\n"
        ",12,Night_Owl,Moscow,Op,-Unpublished-,300\r\n"
        "Hub,100,Hub_System,Moscow,Op,-Unpublished-,300\r\n"
        "Pvt,101,Private_System,Moscow,Op,-Unpublished-,300\r\n"
        "Hold,102,Held_System,Moscow,Op,-Unpublished-,300\r\n"
        "Region,46,Region_Other,Ural,Reg_Coord,-Unpublished-,300\r\n"
        ",3,Ural_Node,Perm,Op,-Unpublished-,300\r\n";
    const std::string path = Write("nodelist.001", nodelist);
    Write("cmnodelist.prefs", "nodelist.001\n");
    ASSERT_NE(Output("cd '" + dir_ + "' && crashlist . 2>&1").find("nodelist.001"),
              std::string::npos);

    NodelistCompiler compiler;
    compiler.BeginCompile();
    ASSERT_EQ(compiler.CompileFile(path), 1);
    ASSERT_EQ(compiler.WriteListing(), 11);
    compiler.EndCompile();

    std::istringstream listing(Listing());
    int checked = 0;
    for (std::string line; std::getline(listing, line); ++checked) {
        const std::string address = line.substr(0, line.find(' '));
        const size_t open = line.find("bbs(") + 4;
        std::string name = line.substr(open, line.find(')', open) - open);
        for (char& c : name) {
            if (c == ' ')
                c = '_';
        }
        const std::string found = Output("crashgetnode " + address + " '" + dir_ + "' 2>&1");
        SCOPED_TRACE(line);
        EXPECT_NE(found.find("Node " + address), std::string::npos) << found;
        EXPECT_NE(found.find("Name: " + name), std::string::npos) << found;
    }
    EXPECT_EQ(checked, 11);
}

}  // namespace
}  // namespace korvina

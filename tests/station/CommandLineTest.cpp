// SPDX-License-Identifier: GPL-3.0-or-later
// kestrin [--headless] [--store DIR] [--data-dir DIR] [--help] [--version]

#include "shell/CommandLine.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

// Checks how the command line becomes an action, two folders and, for help or a usage error, the
// text to print. Each test passes its arguments through parsed(), which supplies the program name
// and these two default folders. The defaults are made-up paths compared as text, so parsing must
// not depend on their being present on the disk.
const QString DefaultStore = QStringLiteral("/home/op/.config/Kestrin");
const QString DefaultData = QStringLiteral("/home/op/.local/share/Kestrin");

CommandLine parsed(QStringList arguments)
{
    // The parser expects the program name first; without it the first real argument would be taken
    // for the name and lost.
    arguments.prepend(QStringLiteral("kestrin"));
    return parseCommandLine(arguments, DefaultStore, DefaultData);
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    std::string firstLine;
};

// GoogleTest finds this by the argument's type and so prints the case name in a failure instead of
// the raw bytes. It must stay in the namespace of UsageCase.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, SayWhatIsWrongAndPointToHelp)
{
    const UsageCase& c = GetParam();
    const CommandLine line = parsed(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError);
    EXPECT_EQ(line.text, "kestrin: " + c.firstLine + "\nTry 'kestrin --help' for more information.\n");
}

// An option that needs a value takes the next argument whatever it looks like. In "--store --store
// X" the second --store is the value, which leaves X over as an unexpected argument. A value that
// begins with a dash is then refused as a folder name, and so is an empty one. When an option is
// repeated each value is checked: "--data-dir --store --data-dir D" fails on the first although D
// would do.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--headles"}, "Unknown option 'headles'."},
        UsageCase{"MissingValue", {"--store"}, "Missing value after '--store'."},
        UsageCase{"EmptyValue", {"--store="}, "The option '--store' needs a folder name."},
        UsageCase{"EmptyDataDir", {"--headless", "--data-dir", ""}, "The option '--data-dir' needs a folder name."},
        UsageCase{"OptionTakenForTheValue", {"--store", "--store", "X"}, "Unexpected argument 'X'."},
        UsageCase{"NextOptionTakenForTheValue", {"--store", "--headless"},
                  "The option '--store' needs a folder name."},
        UsageCase{"EarlierValueChecked", {"--data-dir", "--store", "--data-dir", "D"},
                  "The option '--data-dir' needs a folder name."},
        UsageCase{"ExtraArgument", {"--headless", "Kestrin.ini"}, "Unexpected argument 'Kestrin.ini'."},
        UsageCase{"TwoDryRuns", {"--stats", "--explain", "F"}, "--explain and --stats cannot be given together."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, FoldersDefaultOrAsGiven)
{
    const CommandLine plain = parsed({});
    EXPECT_EQ(plain.action, CommandLine::Action::Run);
    EXPECT_FALSE(plain.headless);
    EXPECT_EQ(plain.store, DefaultStore);
    EXPECT_EQ(plain.dataDir, DefaultData);

    // A folder whose name begins with a dash can still be given with ./ in front. Both values come
    // back as typed, not made absolute.
    const CommandLine given = parsed({"--headless", "--store=./-odd", "--data-dir", "relative/data"});
    EXPECT_EQ(given.action, CommandLine::Action::Run);
    EXPECT_TRUE(given.headless);
    EXPECT_EQ(given.store, "./-odd");
    EXPECT_EQ(given.dataDir, "relative/data");
}

TEST(CommandLine, StatsReadsTheDataFolderGivenOrTheDefault)
{
    EXPECT_EQ(parsed({"--stats"}).action, CommandLine::Action::Stats);
    EXPECT_EQ(parsed({"--stats"}).dataDir, DefaultData);
    EXPECT_EQ(parsed({"--stats", "--data-dir", "logs"}).dataDir, "logs");
}

TEST(CommandLine, HelpListsTheDefaultFoldersAndTheExitStatuses)
{
    // The text is searched for pieces, so other options can be added to the help without breaking
    // the test, but the default folders must keep their layout and spacing.
    const CommandLine help = parsed({"--help"});
    EXPECT_EQ(help.action, CommandLine::Action::ShowHelp);
    for (const std::string& piece : std::vector<std::string>
         {"--store <DIR>", "--data-dir <DIR>", "\nDefault folders:\n  --store     " + DefaultStore.toStdString() +
                                                     "\n  --data-dir  " + DefaultData.toStdString() + "\n",
          "Exit status:\n",
          "  2   the callsign is not set (still NOCALL or N0CALL), a call does not fit an AX.25\n", "  64  a usage error on the command line\n"})
        EXPECT_NE(help.text.find(piece), std::string::npos) << piece << "\n" << help.text;

    EXPECT_EQ(parsed({"-h"}).action, CommandLine::Action::ShowHelp);
    EXPECT_EQ(parsed({"--version"}).action, CommandLine::Action::ShowVersion);
}

} // namespace

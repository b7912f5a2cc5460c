// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SetupChecks.h"

#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// The baseline every case starts from: checkSetup accepts it as it stands and gives no warning. A
// test spoils one or two entries of it, so a refusal can be traced to that change. Adding a check
// that this set fails would break nearly every test here, because the accepted cases rely on it
// too.
SetupEntries valid()
{
    SetupEntries e;
    e.rules = {"+*", "-N0CALL*"};
    // Lower case on purpose, like the path and aliases below: EveryEnteredValue expects the stored
    // forms N0CALL-2, WIDE2-2, RELAY and KSUB. With its SSID this call passes, whereas the bare
    // "n0call" is refused as a placeholder.
    e.callsign = "n0call-2";
    e.latitude = "51.30.00N";
    e.longitude = "000.10.00W";
    e.numbers["txtTxInterval"] = "10";
    e.numbers["txtTxPort"] = "0";
    // A filled path keeps the baseline free of the warning that an empty one brings.
    e.path = "wide2-2";
    e.numbers["txtBuff"] = "500";
    e.alias = "relay";
    e.subAlias = "ksub";
    e.numbers["txtDupe"] = "9";
    e.ipAddress = "127.0.0.1";
    e.numbers["txtHostPort"] = "8000";
    return e;
}

// Gives null when the outcome holds something other than a refusal. The pointer leads into the
// outcome itself, so the caller must keep that outcome in a variable for as long as it uses the
// result; passing a temporary would leave it dangling.
const SetupRefusal* refusalOf(const SetupOutcome& outcome)
{
    return std::get_if<SetupRefusal>(&outcome.result);
}

// These texts are compared whole, so a change of wording, spacing or punctuation in the checks has
// to be made here as well. This one also serves as a marker: the test recognises it by its address
// to expect another title.
const char* const NoRules = "You have not specified any rules for the digi. The digi will NOT function without any "
                            "rules. Please select the rules tab and add a rule.";
const char* const NoCallsign = "You MUST enter your callsign before you can use the Digi";
// The wording names the full form, but the check takes looser ones: "51N" and " 51.30.00s " pass,
// while "51.5", "51..30N" and "51.30.00E" are refused. An empty field gets the shorter "Invalid
// Latitude" instead.
const char* const LatitudeForm = "Enter the Latitude as degrees.minutes.hundredths and N or S, such as 51.30.00N";
// Also shown when a part between the dots is missing, as in "000.10.W". An empty field gets
// "Invalid Longitude".
const char* const LongitudeForm =
    "Enter the Longitude as degrees.minutes.hundredths and E or W, such as 000.10.00W";
// The blank at the end belongs to the expected text. Entries that are not a plain number, such as
// "ten", "10 mins" or nothing at all, get this message rather than the range one.
const char* const ShortInterval = "Enter a TX interval of 10 or more Mins ";
// The limit applies after rounding: "32767.4" becomes 32767 and passes, while "32767.5" rounds to
// 32768 and is refused. A number too large for a double, "1e400", lands here too.
const char* const IntervalRange = "Tx Interval must be a number from 10 to 32767";
// Unlike the interval, a port is not rounded: "1.5" is refused, and so is an empty field.
const char* const PortRange = "Tx Port must be a whole number from 0 to 255";
const char* const BufferRange = "Buffer Size must be a whole number from 0 to 32767";
// TRACE is found anywhere in the entry and in either case, so "myTrace7" is refused as well as
// "trace".
const char* const TraceAlias = "You cannot have TRACE or TRACEn-N as an Alias or SubAlias";
// Applies to the SubAlias alone; "WIDE" as an Alias is accepted. The blank at the end is part of
// the text.
const char* const WideSubAlias = "You cannot have WIDE or WIDEn-N as a SubAlias ";
// An empty field and a far too small number such as -99999 also end here, so Dupe has no separate
// message for entries out of range.
const char* const ShortDupe = "Setting Dupe to less than 9 Seconds might cause problems";
// The limit is tested on the number before rounding: "60.5" is refused although rounding to the
// even neighbour would make it 60. Only the leading number counts, so "12 secs" is taken as 12.
const char* const LongDupe = "A Dupe setting between 9 and 60 seconds is better";
const char* const HostPortRange = "Host Port must be a whole number from 1 to 65535";

const char* const IGateServersForm = "IGate servers: write each as host:port, with a port of 1 to 65535, and a "
                                    "comma between them, for example rotate.aprs2.net:14580";
// Both numbers are required, so "6" alone fails. "6/5" fails because the five-minute limit would
// lie below the limit for a single minute.
const char* const IGateTxLimitForm =
    "TxLimit: frames per minute and per 5 minutes, such as 6/10; the second no smaller than the first";

// One row of the table: how to alter the valid entries and what the check must answer. It stays an
// aggregate so that the rows can be written as brace lists.
struct OkCase {
    // Becomes the last part of the GoogleTest name, so it must be unique within its instantiation
    // and free of blanks and punctuation.
    const char* name;
    // Gets the entries by reference and edits them in place before they are checked.
    std::function<void(SetupEntries&)> change;
    const char* message; // nullptr: accepted
    // The control the refusal must point at. Accepted rows leave it out; a row that expects a
    // refusal has to give it, or the test compares the reported field with an empty string.
    const char* field = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// OkCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const OkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; it only carries the parameter. Both tables below instantiate it, and
// so run through the same test body.
class OkChecks : public ::testing::TestWithParam<OkCase> {};

// Alters the valid entries as the row says, runs the check once and compares the answer. A row
// that breaks two entries thereby fixes which check comes first, because a single refusal is
// reported.
TEST_P(OkChecks, FirstFailingCheckIsShown)
{
    const OkCase& c = GetParam();
    SetupEntries e = valid();
    c.change(e);
    // Kept in a variable because the refusal pointer taken from it is used down to the end of the
    // test.
    const SetupOutcome outcome = checkSetup(e);
    const SetupRefusal* refused = refusalOf(outcome);
    if (!c.message) {
        // The text after << is evaluated only when the expectation fails, which is just when the
        // pointer is not null, so the dereference is sound.
        EXPECT_FALSE(refused) << refused->message.text;
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test here, before the lines below would dereference
    // a null pointer.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message.text, c.message);
    // This compares addresses, not text, and works because the rows pass the NoRules constant
    // itself. A row that spelled the same sentence out as a literal could be expected to have the
    // title "Kestrin" and fail.
    EXPECT_EQ(refused->message.title, c.message == NoRules ? "Missing Rules" : "Kestrin");
    EXPECT_EQ(refused->message.icon, UserMessages::Icon::Exclamation);
    EXPECT_EQ(refused->field, c.field);
}

// Besides the limits of each field, this table pins the order of the checks through rows with two
// faults: rules, callsign, latitude, and the buffer before the aliases. The lambda at the end
// turns the row name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Order, OkChecks,
    ::testing::Values(
        OkCase{"AllValid", [](SetupEntries&) {}, nullptr},
        OkCase{"NoRulesComesFirst",
               [](SetupEntries& e) {
                   // Throws the valid baseline away, so the refusal for the rules has to win over
                   // whatever else is lacking in fresh entries.
                   e = SetupEntries{};
                   e.numbers["txtDupe"] = "1";
               },
               NoRules, "lstRules"},
        OkCase{"EmptyFirstRule", [](SetupEntries& e) { e.rules = {""}; }, NoRules, "lstRules"},
        OkCase{"CallsignEmpty", [](SetupEntries& e) { e.callsign.clear(); }, NoCallsign, "txtCallsign"},
        OkCase{"NocallLowerCase", [](SetupEntries& e) { e.callsign = "nocall"; }, NoCallsign, "txtCallsign"},
        OkCase{"SamplePlaceholder", [](SetupEntries& e) { e.callsign = "n0call"; }, NoCallsign, "txtCallsign"},
        OkCase{"CallsignBeforeLatitude",
               [](SetupEntries& e) {
                   // NOCALL and an empty latitude are each refused on their own; the callsign has
                   // to be the one reported.
                   e.callsign = "NOCALL";
                   e.latitude.clear();
               },
               NoCallsign, "txtCallsign"},
        OkCase{"LatitudeEmpty",
               [](SetupEntries& e) {
                   e.latitude.clear();
                   // A second fault further on: Dupe 8 would be refused too, but the latitude is
                   // checked earlier.
                   e.numbers["txtDupe"] = "8";
               },
               "Invalid Latitude", "txtLatitude"},
        OkCase{"LatitudeWithoutHemisphere", [](SetupEntries& e) { e.latitude = "51.5"; }, LatitudeForm, "txtLatitude"},
        OkCase{"LatitudeWithLongitudesHemisphere", [](SetupEntries& e) { e.latitude = "51.30.00E"; }, LatitudeForm,
               "txtLatitude"},
        OkCase{"LatitudeWord", [](SetupEntries& e) { e.latitude = "somewhere"; }, LatitudeForm, "txtLatitude"},
        OkCase{"LatitudeDoubleDot", [](SetupEntries& e) { e.latitude = "51..30N"; }, LatitudeForm, "txtLatitude"},
        OkCase{"LatitudeLowerCaseAndBlanks", [](SetupEntries& e) { e.latitude = " 51.30.00s "; }, nullptr},
        OkCase{"LatitudeDegreesAndHemisphere", [](SetupEntries& e) { e.latitude = "51N"; }, nullptr},
        OkCase{"LongitudeWithoutHemisphere", [](SetupEntries& e) { e.longitude = "0.1"; }, LongitudeForm,
               "txtLongitude"},
        OkCase{"LongitudeEndingInDot", [](SetupEntries& e) { e.longitude = "000.10.W"; }, LongitudeForm,
               "txtLongitude"},
        OkCase{"LongitudeEmpty", [](SetupEntries& e) { e.longitude.clear(); }, "Invalid Longitude", "txtLongitude"},
        OkCase{"Interval9", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "9"; }, ShortInterval, "txtTxInterval"},
        OkCase{"Interval1", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "1"; }, ShortInterval, "txtTxInterval"},
        OkCase{"Interval05", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "05"; }, ShortInterval, "txtTxInterval"},
        OkCase{"IntervalWord", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "ten"; }, ShortInterval, "txtTxInterval"},
        OkCase{"IntervalTrailingWord", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "10 mins"; }, ShortInterval,
               "txtTxInterval"},
        OkCase{"IntervalEmpty", [](SetupEntries& e) { e.numbers["txtTxInterval"].clear(); }, ShortInterval, "txtTxInterval"},
        OkCase{"Interval100", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "100"; }, nullptr},
        OkCase{"IntervalHighest", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "32767.4"; }, nullptr},
        OkCase{"IntervalOverRange", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "32768"; }, IntervalRange,
               "txtTxInterval"},
        OkCase{"IntervalRoundsOverRange", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "32767.5"; }, IntervalRange,
               "txtTxInterval"},
        OkCase{"IntervalHuge", [](SetupEntries& e) { e.numbers["txtTxInterval"] = "1e400"; }, IntervalRange, "txtTxInterval"},
        OkCase{"TxPort255", [](SetupEntries& e) { e.numbers["txtTxPort"] = "255"; }, nullptr},
        OkCase{"TxPort256", [](SetupEntries& e) { e.numbers["txtTxPort"] = "256"; }, PortRange, "txtTxPort"},
        OkCase{"TxPortNegative", [](SetupEntries& e) { e.numbers["txtTxPort"] = "-1"; }, PortRange, "txtTxPort"},
        OkCase{"TxPortFraction", [](SetupEntries& e) { e.numbers["txtTxPort"] = "1.5"; }, PortRange, "txtTxPort"},
        OkCase{"TxPortEmpty", [](SetupEntries& e) { e.numbers["txtTxPort"].clear(); }, PortRange, "txtTxPort"},
        OkCase{"BufferWord", [](SetupEntries& e) { e.numbers["txtBuff"] = "lots"; }, BufferRange, "txtBuff"},
        OkCase{"BufferEmpty", [](SetupEntries& e) { e.numbers["txtBuff"].clear(); }, BufferRange, "txtBuff"},
        OkCase{"BufferPastedWithText", [](SetupEntries& e) { e.numbers["txtBuff"] = "500 lines"; }, BufferRange, "txtBuff"},
        OkCase{"BufferFraction", [](SetupEntries& e) { e.numbers["txtBuff"] = "12.5"; }, BufferRange, "txtBuff"},
        OkCase{"BufferOverRange", [](SetupEntries& e) { e.numbers["txtBuff"] = "32768"; }, BufferRange, "txtBuff"},
        OkCase{"BufferUnderRange", [](SetupEntries& e) { e.numbers["txtBuff"] = "-1"; }, BufferRange, "txtBuff"},
        OkCase{"BufferZero", [](SetupEntries& e) { e.numbers["txtBuff"] = "0"; }, nullptr},
        OkCase{"BufferHighest", [](SetupEntries& e) { e.numbers["txtBuff"] = "32767"; }, nullptr},
        OkCase{"BufferBeforeAlias",
               [](SetupEntries& e) {
                   // Both entries are bad, and the answer must name the buffer, so the numbers
                   // before it are judged ahead of the aliases.
                   e.numbers["txtBuff"] = "x";
                   e.alias = "TRACE";
               },
               BufferRange, "txtBuff"},
        OkCase{"AliasTraceAnyCase", [](SetupEntries& e) { e.alias = "myTrace7"; }, TraceAlias, "txtAlias"},
        OkCase{"SubAliasTrace", [](SetupEntries& e) { e.subAlias = "trace"; }, TraceAlias, "txtSubAlias"},
        OkCase{"SubAliasWide", [](SetupEntries& e) { e.subAlias = "wide1-1"; }, WideSubAlias, "txtSubAlias"},
        OkCase{"TraceBeforeWide",
               [](SetupEntries& e) {
                   // Contains both forbidden words, which shows that the TRACE check runs before
                   // the WIDE check.
                   e.subAlias = "WIDETRACE";
               },
               TraceAlias, "txtSubAlias"},
        OkCase{"AliasWideAccepted", [](SetupEntries& e) { e.alias = "WIDE"; }, nullptr},
        OkCase{"Dupe8", [](SetupEntries& e) { e.numbers["txtDupe"] = "8"; }, ShortDupe, "txtDupe"},
        OkCase{"Dupe61", [](SetupEntries& e) { e.numbers["txtDupe"] = "61"; }, LongDupe, "txtDupe"},
        OkCase{"Dupe60Point5", [](SetupEntries& e) { e.numbers["txtDupe"] = "60.5"; }, LongDupe, "txtDupe"},
        OkCase{"DupeEmpty", [](SetupEntries& e) { e.numbers["txtDupe"].clear(); }, ShortDupe, "txtDupe"},
        OkCase{"DupeOverRange", [](SetupEntries& e) { e.numbers["txtDupe"] = "99999"; }, LongDupe, "txtDupe"},
        OkCase{"DupeUnderRange", [](SetupEntries& e) { e.numbers["txtDupe"] = "-99999"; }, ShortDupe, "txtDupe"},
        OkCase{"Dupe20", [](SetupEntries& e) { e.numbers["txtDupe"] = "20"; }, nullptr},
        OkCase{"DupeOfThePeers", [](SetupEntries& e) { e.numbers["txtDupe"] = "30"; }, nullptr},
        OkCase{"Dupe60", [](SetupEntries& e) { e.numbers["txtDupe"] = "60"; }, nullptr},
        OkCase{"DupeLeadingNumber", [](SetupEntries& e) { e.numbers["txtDupe"] = "12 secs"; }, nullptr},
        // The start-up refuses a Host Port that names no TCP port, so Ok does too.
        OkCase{"HostPortWord", [](SetupEntries& e) { e.numbers["txtHostPort"] = "eighty"; }, HostPortRange, "txtHostPort"},
        OkCase{"HostPortZero", [](SetupEntries& e) { e.numbers["txtHostPort"] = "0"; }, HostPortRange, "txtHostPort"},
        OkCase{"HostPortOverRange", [](SetupEntries& e) { e.numbers["txtHostPort"] = "65536"; }, HostPortRange, "txtHostPort"},
        OkCase{"HostPortHighest", [](SetupEntries& e) { e.numbers["txtHostPort"] = "65535"; }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The field may not be left empty, although 0 already means no limit: "7" passes, "8" and an empty
// entry do not.
const char* const HopsRange = "Max Hops must be a whole number from 0 to 7 (0: any)";
const char* const PerSourceRange = "Repeats per source a minute must be a whole number from 0 to 32767 (0: any)";
// Whole minutes only: "2.5" is refused here, whereas the TX interval takes a fraction and rounds
// it.
const char* const BeaconRange = "Beacon Interval must be a whole number of minutes from 0 to 32767 (0: off)";
const char* const ViscousRange = "Viscous Delay must be a whole number of seconds from 0 to 9 (0: none)";
// The doubled backslash is one character in the message. "S#" passes as an overlay and "s#" does
// not, since the table is not raised to upper case; a blank entry counts as the digipeater symbol.
const char* const BadSymbol = "Beacon Symbol must be a symbol table (/, \\ or an overlay 0-9, A-Z) and a symbol, "
                              "such as /# for a digipeater";
// A macro rather than a constant, because the compiler joins adjacent string literals only; the
// rows below need it as the tail of one longer literal.
#define ADDRESS_RULE "A call is 1 to 6 capital letters A-Z or digits, with an SSID -0 to -15 if any, such as QQ0DIG-1."
// Starts in mid-sentence: the row supplies the field name and the call, such as "Callsign QQ1AB-16
// does not fit an AX.25 address: ". An SSID that is too high, empty, negative or not a number
// gives this same text.
#define NO_SSID "the SSID after the - is not a number from 0 to 15. " ADDRESS_RULE
// Blanks are within the allowed range, but a tab, the delete character 0x7F and bytes from 0x80 up
// are not.
const char* const KeyNotAscii = "The remote command key holds a character outside printable ASCII (letters, digits, "
                                "blanks and the signs ! to ~); Generate makes a key that fits.";
// Raised only when a beacon interval is set; without a beacon the looser position forms remain
// acceptable.
const char* const BeaconPosition = "The APRS beacon needs the position as DD.MM.mmN and DDD.MM.mmE, "
                                   "for example 51.30.00N and 000.10.00W";

// A second prefix over the same test body, for the further options. The filter messages name the
// column where reading stopped: "b/QQ* &" has 7 characters and ends after the &, so the missing
// term is reported at column 8.
INSTANTIATE_TEST_SUITE_P(
    Options, OkChecks,
    ::testing::Values(
        OkCase{"HopsSeven", [](SetupEntries& e) { e.numbers["txtMaxHops"] = "7"; }, nullptr},
        // The IGate tab.
        OkCase{"IGateServers", [](SetupEntries& e) { e.igate.servers = "127.0.0.1:14580, euro.aprs2.net:14580"; },
               nullptr},
        OkCase{"IGateServerWithoutPort", [](SetupEntries& e) { e.igate.servers = "127.0.0.1:14580,euro.aprs2.net"; },
               IGateServersForm, "txtIGateServers"},
        OkCase{"IGateServerPortZero", [](SetupEntries& e) { e.igate.servers = "127.0.0.1:0"; }, IGateServersForm,
               "txtIGateServers"},
        OkCase{"IGateEmptyServerInList", [](SetupEntries& e) { e.igate.servers = "127.0.0.1:14580,"; },
               IGateServersForm, "txtIGateServers"},
        OkCase{"IGatePasscodeWord", [](SetupEntries& e) { e.igate.passcode = "secret"; },
               "IGate passcode: a number of 0 to 32767, or -1 to only receive; leave it empty to have it computed "
               "from the callsign",
               "txtIGatePasscode"},
        OkCase{"HeardMinutesZero", [](SetupEntries& e) { e.igate.heardMinutes = "0"; }, "HeardMinutes: a number of 1 to 1440",
               "txtHeardMinutes"},
        OkCase{"MaxHopsToEight", [](SetupEntries& e) { e.igate.maxHopsTo = "8"; }, "MaxHopsTo: a number of 0 to 7",
               "txtMaxHopsTo"},
        OkCase{"TxLimitOneNumber", [](SetupEntries& e) { e.igate.txLimit = "6"; }, IGateTxLimitForm, "txtTxLimit"},
        OkCase{"TxLimitFiveBelowMinute", [](SetupEntries& e) { e.igate.txLimit = "6/5"; }, IGateTxLimitForm,
               "txtTxLimit"},
        OkCase{"RfToIsFilterUnreadable", [](SetupEntries& e) { e.igate.rfToIsFilter = "b/QQ* &"; },
               "RfToIsFilter: column 8: the expression ends where a term, \"(\" or \"!\" should follow",
               "txtRfToIsFilter"},
        OkCase{"IsToRfFilterUnreadable", [](SetupEntries& e) { e.igate.isToRfFilter = " t/w &"; },
               "IsToRfFilter: column 6: the expression ends where a term, \"(\" or \"!\" should follow",
               "txtIsToRfFilter"},
        OkCase{"SerialWithoutDevice",
               [](SetupEntries& e) {
                   e.interface = "KISS-Serial";
                   // A device name made up of a blank counts as none, and the interface chosen
                   // above makes the device required.
                   e.serialDevice = " ";
               },
               "A KISS TNC on a serial line needs its Serial Device, such as /dev/ttyUSB0 or COM3", "txtSerialDevice"},
        OkCase{"BaudWord", [](SetupEntries& e) { e.numbers["txtSerialBaud"] = "fast"; },
               "Baud must be a whole number from 50 to 4000000", "txtSerialBaud"},
        OkCase{"KissParametersEmptyAndHighest",
               [](SetupEntries& e) {
                   // 255 is the highest value a KISS parameter takes; 256 is refused for
                   // KissPersist. The slot time below shows that a blank KISS field is allowed,
                   // unlike an empty Max Hops.
                   e.numbers["txtKissTxDelay"] = "255";
                   e.numbers["txtKissSlotTime"] = " ";
               },
               nullptr},
        OkCase{"KissPersistOverRange", [](SetupEntries& e) { e.numbers["txtKissPersist"] = "256"; },
               "KissPersist must be a whole number from 0 to 255, or empty", "txtKissPersist"},
        OkCase{"HopsEight", [](SetupEntries& e) { e.numbers["txtMaxHops"] = "8"; }, HopsRange, "txtMaxHops"},
        OkCase{"HopsEmpty", [](SetupEntries& e) { e.numbers["txtMaxHops"].clear(); }, HopsRange, "txtMaxHops"},
        OkCase{"PerSourceWord", [](SetupEntries& e) { e.numbers["txtMaxPerSourcePerMinute"] = "few"; }, PerSourceRange,
               "txtMaxPerSourcePerMinute"},
        OkCase{"PerSourceNegative", [](SetupEntries& e) { e.numbers["txtMaxPerSourcePerMinute"] = "-1"; }, PerSourceRange,
               "txtMaxPerSourcePerMinute"},
        OkCase{"PerPortWord", [](SetupEntries& e) { e.numbers["txtMaxRepeatsPerMinute"] = "many"; },
               "Repeats per port a minute must be a whole number from 0 to 32767 (0: any)", "txtMaxRepeatsPerMinute"},
        OkCase{"BeaconFraction", [](SetupEntries& e) { e.numbers["txtBeaconInterval"] = "2.5"; }, BeaconRange, "txtBeaconInterval"},
        OkCase{"SymbolOverlay", [](SetupEntries& e) { e.beaconSymbol = "S#"; }, nullptr},
        OkCase{"SymbolBlankIsDigipeater", [](SetupEntries& e) { e.beaconSymbol = " "; }, nullptr},
        OkCase{"SymbolOneCharacter", [](SetupEntries& e) { e.beaconSymbol = "#"; }, BadSymbol, "txtBeaconSymbol"},
        OkCase{"SymbolLowerTable", [](SetupEntries& e) { e.beaconSymbol = "s#"; }, BadSymbol, "txtBeaconSymbol"},
        OkCase{"CommentTooLong", [](SetupEntries& e) { e.beaconComment = std::string(44, 'x'); },
               "Beacon Comment must be at most 43 characters", "txtBeaconComment"},
        // A position in the looser form is taken, unless the beacon is to carry it.
        OkCase{"PositionTextWithoutBeacon", [](SetupEntries& e) { e.latitude = "51.3N"; }, nullptr},
        OkCase{"PositionTextWithBeacon",
               [](SetupEntries& e) {
                   // The same latitude passes in the row above. The interval set next turns the
                   // beacon on, which then demands minutes and hundredths, and the refusal points
                   // at the latitude, not at the interval.
                   e.latitude = "51.3N";
                   e.numbers["txtBeaconInterval"] = "30";
               },
               BeaconPosition, "txtLatitude"},
        OkCase{"BeaconWithPosition", [](SetupEntries& e) { e.numbers["txtBeaconInterval"] = "30"; }, nullptr},
        OkCase{"ViscousNine", [](SetupEntries& e) { e.numbers["txtViscousDelay"] = "9"; }, nullptr},
        OkCase{"ViscousTen", [](SetupEntries& e) { e.numbers["txtViscousDelay"] = "10"; }, ViscousRange, "txtViscousDelay"},
        OkCase{"ViscousEmpty", [](SetupEntries& e) { e.numbers["txtViscousDelay"].clear(); }, ViscousRange, "txtViscousDelay"},
        // Every call that goes on the air must fit an AX.25 address, or it goes out cut or garbled.
        OkCase{"SubAliasOfSevenCharacters", [](SetupEntries& e) { e.subAlias = "QQ0DIGI-1"; },
               "Sub Alias QQ0DIGI-1 does not fit an AX.25 address: the call has 7 characters, at most 6 fit. " ADDRESS_RULE,
               "txtSubAlias"},
        OkCase{"CallsignSsidSixteen", [](SetupEntries& e) { e.callsign = "qq1ab-16"; },
               "Callsign QQ1AB-16 does not fit an AX.25 address: " NO_SSID, "txtCallsign"},
        OkCase{"CallsignSsidEmpty", [](SetupEntries& e) { e.callsign = "QQ1AB-"; },
               "Callsign QQ1AB- does not fit an AX.25 address: " NO_SSID, "txtCallsign"},
        OkCase{"CallsignWithAStar", [](SetupEntries& e) { e.callsign = "QQ1*B"; },
               "Callsign QQ1*B does not fit an AX.25 address: its character 4 is neither a capital letter A-Z nor a "
               "digit. " ADDRESS_RULE,
               "txtCallsign"},
        OkCase{"AliasItemTooLong", [](SetupEntries& e) { e.alias = "relay, widerelay"; },
               "Alias WIDERELAY does not fit an AX.25 address: the call has 9 characters, at most 6 fit. " ADDRESS_RULE,
               "txtAlias"},
        OkCase{"RemoteCommandSenderWithABlank", [](SetupEntries& e) { e.remoteCommandFrom = "QQ5OP,QQ6 OP"; },
               "Remote commands from QQ6 OP does not fit an AX.25 address: its character 4 is neither a capital "
               "letter A-Z nor a digit. " ADDRESS_RULE,
               "txtRemoteCommandFrom"},
        OkCase{"PathItemSsid", [](SetupEntries& e) { e.path = "WIDE1-1,WIDE2-x"; },
               "Path WIDE2-X does not fit an AX.25 address: " NO_SSID, "txtPath"},
        OkCase{"BeaconPathSsidNegative", [](SetupEntries& e) { e.beaconPath = "WIDE2--1"; },
               "Path of the APRS beacon WIDE2--1 does not fit an AX.25 address: " NO_SSID, "txtBeaconPath"},
        OkCase{"SixCharactersAndSsidsZeroAndFifteenFit",
               [](SetupEntries& e) {
                   // The outer limits that still fit: six characters in the call, with SSID 15
                   // here and SSID 0 below.
                   e.callsign = "QQ0DIG-15";
                   e.subAlias = "QQ0DIG-0";
                   // An empty alias and an empty path hold no calls to judge, so neither is
                   // refused. The empty path does bring a warning, which this test body does not
                   // look at.
                   e.alias = "";
                   e.path = "";
               },
               nullptr},
        // Only printable ASCII is the same bytes in the dialog, the file and a peer's shell.
        OkCase{"KeyCyrillic", [](SetupEntries& e) { e.remoteCommandKey = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"; },
               KeyNotAscii, "txtRemoteCommandKey"},
        OkCase{"KeyLatin1", [](SetupEntries& e) { e.remoteCommandKey = "caf\xE9"; }, KeyNotAscii, "txtRemoteCommandKey"},
        OkCase{"KeyTab", [](SetupEntries& e) { e.remoteCommandKey = "a\tb"; }, KeyNotAscii, "txtRemoteCommandKey"},
        OkCase{"KeyDelete", [](SetupEntries& e) { e.remoteCommandKey = "a\x7F"; }, KeyNotAscii, "txtRemoteCommandKey"},
        OkCase{"KeyEveryPrintableAscii", [](SetupEntries& e) { e.remoteCommandKey = " !~09AZaz'\"\\$`"; }, nullptr},
        OkCase{"FilterBothForms", [](SetupEntries& e) { e.filter = " t/p & ! b/QQ1* m/50 -p/N0CALL "; }, nullptr},
        OkCase{"FilterUnreadable", [](SetupEntries& e) { e.filter = "t/p & "; },
               "Filter: column 6: the expression ends where a term, \"(\" or \"!\" should follow", "txtFilter"}),
    [](const auto& info) { return std::string(info.param.name); });

// The column counts in the field as typed, blanks before the expression included.
TEST(OkChecksFilter, PointsAtTheColumnInTheFieldAndStoresTheExpressionTrimmed)
{
    SetupEntries e = valid();
    // Two blanks, then t, / and p in columns 3 to 5, so the stray z stands in column 6. Counting
    // from the trimmed text would give 4.
    e.filter = "  t/pz";
    const SetupOutcome refusedOutcome = checkSetup(e);
    const SetupRefusal* refused = refusalOf(refusedOutcome);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->column, 6u);
    EXPECT_EQ(refused->field, "txtFilter");

    e.filter = "  t/p  ";
    const SetupOutcome outcome = checkSetup(e);
    // std::get throws when the variant holds another type, so the test has to stop here if the
    // entries were refused.
    ASSERT_TRUE(std::holds_alternative<SetupApplied>(outcome.result));
    EXPECT_EQ(std::get<SetupApplied>(outcome.result).Filter, "t/p");
}

// Follows the options all the way: entries are checked, the accepted result is written by
// applySetup, and the settings are then read back. A value lost in either step shows up here.
TEST(OkApplies, TheOptions)
{
    SetupEntries e = valid();
    e.ownCallInWide = true;
    e.numbers["txtMaxHops"] = "2";
    e.numbers["txtMaxPerSourcePerMinute"] = "6";
    e.numbers["txtBeaconInterval"] = "30";
    // Left empty to show the fallback: the stored symbol becomes "/#".
    e.beaconSymbol = "";
    e.beaconComment = "Hilltop";
    // Stored as WIDE2-1, with the blanks removed and the letters raised. The comment and the
    // preempt value keep the case they were entered in.
    e.beaconPath = " wide2-1 ";
    e.directOnly = e.regionalDigi = true;
    e.numbers["txtViscousDelay"] = "5";
    e.preempt = "Trace";
    const SetupOutcome outcome = checkSetup(e);
    ASSERT_TRUE(std::holds_alternative<SetupApplied>(outcome.result));
    // Supplies the settings, rules and port table that applySetup writes into.
    RecordsFixture f;
    applySetup(std::get<SetupApplied>(outcome.result), f.ctx.settings, f.ctx.rules, f.ctx.portEnabled);
    const DigiSettings& s = f.ctx.settings;
    EXPECT_TRUE(s.OwnCallInWide);
    EXPECT_EQ(s.MaxHops, 2);
    EXPECT_EQ(s.MaxPerSourcePerMinute, 6);
    EXPECT_EQ(s.BeaconInterval, 30);
    EXPECT_EQ(s.BeaconSymbol, "/#");
    EXPECT_EQ(s.BeaconComment, "Hilltop");
    EXPECT_EQ(s.BeaconPath, "WIDE2-1");
    EXPECT_TRUE(s.DirectOnly);
    EXPECT_TRUE(s.RegionalDigi);
    EXPECT_EQ(s.ViscousDelay, 5);
    EXPECT_EQ(s.Preempt, "Trace");
}

// Checks the conversions from typed text to stored values and, just as much, what applySetup must
// leave alone. The records are therefore filled with old values before the new ones are applied.
TEST(OkApplies, EveryEnteredValue)
{
    SetupEntries e = valid();
    e.numbers["txtTxInterval"] = "12.5"; // halves go to the even neighbour
    // Blanks around a number are ignored, so this is stored as 3.
    e.numbers["txtTxPort"] = " 3 ";
    e.numbers["txtBuff"] = "+250";
    // Rounded to the even neighbour like the interval: 10.5 is stored as 10.
    e.numbers["txtDupe"] = "10.5";
    e.log = e.enableDigi = e.ignoreIgate = e.trace = e.wide = e.alwaysDigiMobiles = true;
    // Split at the commas, trimmed and raised to upper case, with empty items dropped: the four
    // pieces leave N0CALL-1 and G4ABC.
    e.remoteCommandFrom = " n0call-1, ,g4abc ,";
    // The first and the last port the dialog lists; port 33, used below, lies just past them.
    e.ports[0] = e.ports[32] = true;
    e.ipAddress = "10.0.0.5";
    e.numbers["txtHostPort"] = "8001";
    const SetupOutcome outcome = checkSetup(e);
    ASSERT_TRUE(std::holds_alternative<SetupApplied>(outcome.result));
    EXPECT_TRUE(outcome.warnings.empty());

    RecordsFixture f;
    StationRecords& ctx = f.ctx;
    // This and the next two lines set values that the dialog does not offer. They must still be
    // there after applySetup.
    ctx.settings.Port = 7;
    ctx.settings.SupressLong = true;
    ctx.portEnabled[33] = true;
    // Puts an old rule in every slot, so that a slot applySetup failed to clear would be noticed.
    ctx.rules.fill("+OLD*");
    applySetup(std::get<SetupApplied>(outcome.result), ctx.settings, ctx.rules, ctx.portEnabled);

    const DigiSettings& s = ctx.settings;
    EXPECT_EQ(s.Callsign, "N0CALL-2");
    EXPECT_EQ(s.Latitude, "51.30.00N");
    EXPECT_EQ(s.Longitude, "000.10.00W");
    EXPECT_TRUE(s.OwnPosition); // typed here, so stored
    EXPECT_EQ(s.DigiTxInterval, 12);
    EXPECT_EQ(s.DigiTxPort, 3);
    EXPECT_EQ(s.DigiTxPath, "WIDE2-2");
    EXPECT_EQ(s.Buffer, 250);
    EXPECT_EQ(s.Dupe, 10);
    // The six flags are joined in one expectation, so a failure does not tell which of them was
    // lost.
    EXPECT_TRUE(s.Log && s.Enabled && s.IgnoreIgate && s.EnableTrace && s.EnableWide && s.AlwaysDigiMobiles);
    EXPECT_EQ(s.Alias, "RELAY");
    EXPECT_EQ(s.SubAlias, "KSUB");
    EXPECT_EQ(s.RemoteCommandFrom, (std::vector<std::string>{"N0CALL-1", "G4ABC"}));
    EXPECT_EQ(s.IPAddress, "10.0.0.5");
    // The port is stored as text, not as a number like the TX port.
    EXPECT_EQ(s.IPPort, "8001");
    EXPECT_EQ(ctx.rules[0], "+*");
    EXPECT_EQ(ctx.rules[1], "-N0CALL*");
    EXPECT_EQ(ctx.rules[2], "") << "rules after the list's end are dropped";
    // A slot far behind the two entered rules, to show that clearing does not stop at the first
    // empty one.
    EXPECT_EQ(ctx.rules[100], "");
    EXPECT_TRUE(ctx.portEnabled[0] && ctx.portEnabled[32]);
    // Port 1 was not ticked, so it must come out as off.
    EXPECT_FALSE(ctx.portEnabled[1]);
    EXPECT_TRUE(ctx.portEnabled[33]) << "ports beyond the list are not the dialog's";
    EXPECT_EQ(s.Port, 7);
    EXPECT_TRUE(s.SupressLong);
}

// Compared as a whole message, title and icon included. The line break inside the text is CR LF
// and has to match too.
const SetupMessage PathWarning{"Kestrin",
                               "Using this TX path only stations who can hear you\r\nDirect will see the Digi "
                               "Status information",
                               UserMessages::Icon::Exclamation};

// A position shown from UI-View32 and left as it was is read there again at the next start.
TEST(OkApplies, UnchangedPositionStaysUiViews)
{
    RecordsFixture f;
    // The same position that valid() enters. applySetup can tell it is unchanged only because the
    // settings hold it beforehand, so these two lines must come before the call.
    f.ctx.settings.Latitude = "51.30.00N";
    f.ctx.settings.Longitude = "000.10.00W";
    const SetupOutcome outcome = checkSetup(valid());
    ASSERT_TRUE(std::holds_alternative<SetupApplied>(outcome.result));
    applySetup(std::get<SetupApplied>(outcome.result), f.ctx.settings, f.ctx.rules, f.ctx.portEnabled);
    // Contrast with EveryEnteredValue, where the position was not put into the settings first and
    // the flag becomes true.
    EXPECT_FALSE(f.ctx.settings.OwnPosition);
}

// Shows that a warning does not stop the check, and where it falls in the order: after the TX port
// and before Dupe. The same entries are altered step by step, so each stage builds on the faults
// of the one before.
TEST(OkWarns, EmptyPathWarnsAndGoesOn)
{
    SetupEntries e = valid();
    e.path.clear();
    SetupOutcome outcome = checkSetup(e);
    // The whole list is compared, so a second or repeated warning would fail as well.
    EXPECT_EQ(outcome.warnings, std::vector<SetupMessage>{PathWarning});
    ASSERT_TRUE(std::holds_alternative<SetupApplied>(outcome.result));
    EXPECT_EQ(std::get<SetupApplied>(outcome.result).DigiTxPath, "");

    e.numbers["txtDupe"] = "8"; // a later refusal still comes after the warning
    outcome = checkSetup(e);
    EXPECT_EQ(outcome.warnings, std::vector<SetupMessage>{PathWarning});
    // Guards the dereference in the next line.
    ASSERT_TRUE(refusalOf(outcome));
    EXPECT_EQ(refusalOf(outcome)->message.text, ShortDupe);

    e.numbers["txtTxPort"] = "x"; // an earlier refusal comes before it
    // The path is still empty and Dupe is still 8, but the check ends at the port and never
    // reaches the path, so no warning is collected.
    EXPECT_TRUE(checkSetup(e).warnings.empty());
}

// Judges one key code at a time, with the second argument saying whether a minus sign is allowed.
// It is apart from checkSetup, which accepts "+250" for the buffer even though a typed + is
// refused here.
TEST(CheckNum, AcceptsDigitsAndEditingKeysOnly)
{
    // Besides the digits these are the ASCII control codes for backspace, tab, enter, Ctrl+C and
    // Ctrl+V.
    for (int key : std::initializer_list<int>{'0', '5', '9', 8, 9, 13, 3, 22})
        EXPECT_TRUE(CheckNum(key, false)) << key;
    // Ctrl+A, Ctrl+X and delete are refused, as are / and :, the characters directly before 0 and
    // after 9. The last code is the superscript two, which must not pass as a digit.
    for (int key : std::initializer_list<int>{'-', '+', '.', ' ', 'a', '/', ':', 1, 24, 127, 0x00B2})
        EXPECT_FALSE(CheckNum(key, false)) << key;
    // Allowing a sign lets the minus through but not the plus.
    EXPECT_TRUE(CheckNum('-', true));
    EXPECT_FALSE(CheckNum('+', true));
}

} // namespace

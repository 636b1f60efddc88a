/*
 * Checks parseFillOptions by calling it directly, with no program started and no file written. One
 * test reads accepted command lines into FillOptions, the other expects a UsageError with a
 * fitting text for refused ones. The accepted values sit at or near the limits that the refused
 * ones cross.
 */
#include "tools/pstfill/fill_options.h"

#include <gtest/gtest.h>

using pstfill::FillOptions;
using pstfill::parseFillOptions;
using pstfill::UsageError;

TEST(FillOptions, ReadsEveryOptionAndKeepsDefaultsForTheRest)
{
    // The defaults are spelled out below instead of being compared with a fresh FillOptions, so a
    // changed default fails here.
    const FillOptions defaults = parseFillOptions({"out.pst"});
    EXPECT_EQ(defaults.output, "out.pst");
    EXPECT_EQ(defaults.folders, 1u);
    EXPECT_EQ(defaults.messages, 100u);
    EXPECT_EQ(defaults.attachmentBytes, 0u);
    EXPECT_EQ(defaults.namedProperties, 0u);
    EXPECT_EQ(defaults.attachments, 1u);
    EXPECT_EQ(defaults.recipients, 0u);

    // The output stands between options to show that its place is free. 0 messages and 32767 names
    // are still accepted, and the seed is 2^64 - 1, the largest that fits.
    const FillOptions all = parseFillOptions({"--folders", "7", "--messages", "0", "out.pst", "--attachment-bytes",
                                              "20480", "--seed", "18446744073709551615", "--named-properties", "32767",
                                              "--attachments", "100000", "--recipients", "3"});
    EXPECT_EQ(all.output, "out.pst");
    EXPECT_EQ(all.folders, 7u);
    EXPECT_EQ(all.messages, 0u);
    EXPECT_EQ(all.attachmentBytes, 20480u);
    EXPECT_EQ(all.seed, 18446744073709551615ull);
    EXPECT_EQ(all.namedProperties, 32767u);
    EXPECT_EQ(all.attachments, 100000u);
    EXPECT_EQ(all.recipients, 3u);
}

TEST(FillOptions, RefusesCommandLinesItCannotRun)
{
    // A number that fits 64 bits but is too large gets the range message, such as 4294967296
    // messages. The seed 2^64 does not fit at all and is refused as no whole number.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "output file is missing"},
        {{"--messages", "5"}, "output file is missing"},
        {{"a.pst", "b.pst"}, "one output file only"},
        {{"a.pst", "--messages"}, "--messages needs a value"},
        {{"a.pst", "--messages", "-1"}, "--messages needs a whole number"},
        {{"a.pst", "--messages", "12x"}, "--messages needs a whole number"},
        {{"a.pst", "--messages", ""}, "--messages needs a whole number"},
        {{"a.pst", "--messages", "4294967296"}, "--messages must lie between"},
        {{"a.pst", "--folders", "0"}, "--folders must lie between 1"},
        {{"a.pst", "--attachments", "0"}, "--attachments must lie between 1"},
        {{"a.pst", "--recipients", "1000001"}, "--recipients must lie between 1"},
        {{"a.pst", "--attachment-bytes", "99999999999"}, "--attachment-bytes must lie between"},
        {{"a.pst", "--seed", "18446744073709551616"}, "--seed needs a whole number"},
        {{"a.pst", "--named-properties", "32768"}, "--named-properties must lie between 0 and 32767"},
        {{"a.pst", "--colour", "red"}, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            // Reaching the next line means that nothing was thrown, which is the failure. An
            // exception of another type leaves the loop and fails the test as well.
            parseFillOptions(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // Looks for a part of the text, so the wording around it, such as an upper limit, may
            // change freely.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

#include "tests/standins/mediaengine/EventLedger.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace Pelora::Testing {
namespace {

ComPtr<IMFSample> MakeSample(std::optional<int64_t> timeHns) {
    // A static local runs MFStartup once, however many samples are made, and keeps its result, so
    // a failed start throws on every call. Samples cannot be relied on before it.
    static const HRESULT started = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    ThrowIfFailed(started);
    ComPtr<IMFSample> sample;
    ThrowIfFailed(CreateSampleWithBuffer(16, sample));
    // Without a value the time stays unset, which is not the same as a time of 0: the ledger
    // treats an untimed sample as one that was not filled.
    if (timeHns) ThrowIfFailed(sample->SetSampleTime(*timeHns));
    return sample;
}

// As the host has it once it has sent the start of stream.
EventLedger StartedLedger() {
    EventLedger ledger;
    ledger.Start();
    return ledger;
}

// The stand-in host ends the test program when a transform breaks one of its rules; each rule is shown
// here with an event or an answer that breaks it.
TEST(EventLedger, EndsTheProgramOnAnAnswerThatBreaksTheProtocol) {
    const struct {
        // Also the pattern that the child's error output must match, so a case that ends for
        // another reason fails.
        const char* misuse;
        std::function<void(EventLedger&)> answer;
    } cases[] = {
        {"refused the input that it asked for",
         [](EventLedger& ledger) {
             ledger.Record(METransformNeedInput);
             ledger.AnswerInputRequest(MF_E_NOTACCEPTING);
         }},
        {"withheld the output that it offered",
         [](EventLedger& ledger) {
             ledger.Record(METransformHaveOutput);
             ledger.AnswerOutputOffer(E_UNEXPECTED, nullptr, 0);
         }},
        {"sample without a time",
         [](EventLedger& ledger) {
             ledger.Record(METransformHaveOutput);
             ledger.AnswerOutputOffer(S_OK, MakeSample({}).Get(), 0);
         }},
        {"refused to give output and gave it all the same",
         [](EventLedger& ledger) {
             ledger.Record(METransformHaveOutput);
             // The flush excuses the refusal of the earlier offer, which leaves the filled sample
             // as the sole fault. The sample has a time, so the rule about times cannot be what
             // ends the program.
             ledger.Flush(true);
             ledger.AnswerOutputOffer(E_UNEXPECTED, MakeSample(7).Get(), 0);
         }},
        {"offered output that it did not have",
         [](EventLedger& ledger) {
             ledger.Record(METransformHaveOutput);
             ledger.AnswerOutputOffer(MF_E_TRANSFORM_NEED_MORE_INPUT, nullptr, 0);
         }},
        // Only the events from before the flush excuse a refusal, and only when they are answered.
        {"refused the input that it asked for",
         [](EventLedger& ledger) {
             ledger.Record(METransformNeedInput);
             // Flush(false) leaves no excuse behind, so the request from before it does not cover
             // the refusal below. After Flush(true) such a refusal would pass, as the next case
             // and the test after this one show.
             ledger.Flush(false);
             ledger.Start();
             ledger.Record(METransformNeedInput);
             ledger.AnswerInputRequest(MF_E_NOTACCEPTING);
         }},
        {"withheld the output that it offered",
         [](EventLedger& ledger) {
             ledger.Record(METransformHaveOutput);
             ledger.Flush(true);
             // This refusal uses up the one excuse that the flush left. The offer recorded next is
             // newer than the flush, so refusing that one ends the program.
             ledger.AnswerOutputOffer(E_UNEXPECTED, nullptr, 0);
             ledger.Record(METransformHaveOutput);
             ledger.AnswerOutputOffer(E_UNEXPECTED, nullptr, 0);
         }},
        {"asked for input before its start",
         [](EventLedger&) { EventLedger().Record(METransformNeedInput); }},
        {"asked for input between a flush and the next start of stream",
         [](EventLedger& ledger) {
             ledger.Flush(true);
             // Output may still be offered between the flush and the next start. The expected
             // message is about input, so this line has to pass and the next one has to fail.
             ledger.Record(METransformHaveOutput);
             ledger.Record(METransformNeedInput);
         }},
    };
    for (const auto& [misuse, answer] : cases) {
        SCOPED_TRACE(misuse);
        // The statement runs in a child process. If the ledger lets the misuse pass, exit(0) ends
        // the child with success, which is not the expected EXIT_FAILURE, and the case fails.
        EXPECT_EXIT(
            {
                EventLedger ledger = StartedLedger();
                answer(ledger);
                std::exit(0);
            },
            testing::ExitedWithCode(EXIT_FAILURE), misuse);
    }
}

TEST(EventLedger, LetsATransformRefuseAsManyAnswersAsItHadEventsBeforeAFlush) {
    EventLedger ledger = StartedLedger();
    // Two requests and one offer stand open at the flush, so two input answers and one output
    // answer may be refused after it. With the request recorded after the start there are three
    // input answers to give: one refusal, one acceptance, one refusal. The excuses need not be
    // used first.
    for (const MediaEventType type : {METransformNeedInput, METransformNeedInput, METransformHaveOutput})
        ledger.Record(type);
    ledger.Flush(true);
    ledger.Start();
    ledger.Record(METransformNeedInput);
    EXPECT_FALSE(ledger.AnswerInputRequest(MF_E_NOTACCEPTING));
    EXPECT_TRUE(ledger.AnswerInputRequest(S_OK));
    EXPECT_FALSE(ledger.AnswerInputRequest(MF_E_NOTACCEPTING));
    EXPECT_FALSE(ledger.WantsInput());
    // An untimed sample beside a refusal does not count as output given. The same call with a
    // timed sample ends the program.
    EXPECT_FALSE(ledger.AnswerOutputOffer(E_UNEXPECTED, MakeSample({}).Get(), 0));
    EXPECT_FALSE(ledger.HasOffer());

    for (const MediaEventType type : {METransformHaveOutput, METransformHaveOutput}) ledger.Record(type);
    EXPECT_TRUE(ledger.AnswerOutputOffer(S_OK, MakeSample(7).Get(), 0));
    // The no-sample flag makes an untimed sample legitimate. The offer is settled, but the answer
    // is false because no picture came.
    EXPECT_FALSE(ledger.AnswerOutputOffer(S_OK, MakeSample({}).Get(), MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE));
}

}  // namespace
}  // namespace Pelora::Testing

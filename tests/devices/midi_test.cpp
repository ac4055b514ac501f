// MIDI decoding from bytes and from sequencer events, the mapping of controllers and notes to
// the outputs with the channel filter, and the sequencer port where the machine has one.

#include <sys/stat.h>

#include "devices_fixture.h"
#include "midi_seq_event.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;
using fwdev::MidiMessage;

// Feeds the bytes one by one to a single parser and writes each completed message as "kind
// channel/number=value;". For 0x90, 60, 100 the first two bytes complete nothing and the third
// gives "on 1/60=100;". The parser is new for each call, so no running status leaks from one case
// into the next.
std::string Decoded(const std::vector<uint8_t>& bytes) {
    fwdev::MidiParser parser;
    std::string out;
    // Indexed by m.kind, so the order must follow the values of the MidiMessage kinds.
    const char* kinds[] = {"-", "on", "off", "cc"};
    for (uint8_t b : bytes) {
        MidiMessage m;
        if (parser.Feed(b, m))
            out += std::string(kinds[m.kind]) + " " + std::to_string(m.channel) + "/" + std::to_string(m.number) + "=" +
                   std::to_string(m.value) + ";";
    }
    return out;
}

TEST(MidiDecode, BytesGiveNotesAndControllers) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* messages;
    };
    // The low half of a status byte is the channel counted from 0, while messages count from 1:
    // 0x93 gives channel 4 and 0x8F channel 16.
    const Case cases[] = {
        {"note on, channel 1", {0x90, 60, 100}, "on 1/60=100;"},
        {"note on with velocity 0 is a note off", {0x93, 60, 0}, "off 4/60=0;"},
        {"note off ignores its velocity", {0x8F, 61, 64}, "off 16/61=0;"},
        {"controller", {0xB2, 7, 127}, "cc 3/7=127;"},
        {"running status", {0xB0, 1, 10, 1, 20, 2, 30}, "cc 1/1=10;cc 1/1=20;cc 1/2=30;"},
        {"a clock byte between the data", {0xB0, 1, 0xF8, 99}, "cc 1/1=99;"},
        {"program change and pitch bend are skipped, status kept",
         {0xC0, 5, 0xE0, 0, 64, 0x90, 36, 1}, "on 1/36=1;"},
        {"system exclusive ends running status", {0xB0, 1, 2, 0xF0, 1, 2, 0xF7, 3, 4}, "cc 1/1=2;"},
        {"data without a status", {5, 6, 7}, ""},
        {"a message cut short by the next status", {0x90, 60, 0xB0, 7, 50}, "cc 1/7=50;"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.bytes), c.messages) << c.what;
}

TEST(MidiDecode, SequencerEventsGiveTheSameMessages) {
    snd_seq_event_t ev{};
    MidiMessage m;
    // Sequencer events also count channels from 0, so 9 is expected back as 10.
    snd_seq_ev_set_noteon(&ev, 9, 36, 90);
    ASSERT_TRUE(fwdev::DecodeSeqEvent(ev, m));
    EXPECT_EQ(m.kind, MidiMessage::NoteOn);
    EXPECT_EQ(m.channel, 10);
    EXPECT_EQ(m.number, 36);
    EXPECT_EQ(m.value, 90);
    snd_seq_ev_set_noteon(&ev, 0, 36, 0);
    ASSERT_TRUE(fwdev::DecodeSeqEvent(ev, m));
    EXPECT_EQ(m.kind, MidiMessage::NoteOff);
    // The release velocity of 70 is dropped and the value becomes 0, as in the byte decoder.
    snd_seq_ev_set_noteoff(&ev, 0, 36, 70);
    ASSERT_TRUE(fwdev::DecodeSeqEvent(ev, m));
    EXPECT_EQ(m.kind, MidiMessage::NoteOff);
    EXPECT_EQ(m.value, 0);
    snd_seq_ev_set_controller(&ev, 15, 74, 300); // out of range values are clamped to 127
    ASSERT_TRUE(fwdev::DecodeSeqEvent(ev, m));
    EXPECT_EQ(m.kind, MidiMessage::Control);
    EXPECT_EQ(m.channel, 16);
    EXPECT_EQ(m.number, 74);
    EXPECT_EQ(m.value, 127);
    snd_seq_ev_set_pgmchange(&ev, 0, 3);
    EXPECT_FALSE(fwdev::DecodeSeqEvent(ev, m));
    EXPECT_EQ(fwdev::MidiLevel(0), 0);
    // 127 stands for the full level 5119, and 64 * 5119 / 127 = 2579.65 comes out as 2580.
    EXPECT_EQ(fwdev::MidiLevel(64), 2580);
    EXPECT_EQ(fwdev::MidiLevel(127), 5119);
}

using MidiTest = DeviceTest;

using FeedFn = void (*)(TModuleRecord*, const uint8_t*, int32_t);

TEST_F(MidiTest, ControllersAndNotesReachTheOutputsTheyAreMappedTo) {
    auto feed = Export<FeedFn>("in_midi.dll", "fwdev_midi_feed");
    ASSERT_NE(feed, nullptr);
    // Channel 0 hears every channel, while the second module hears channel 10 only. Both get the
    // same bytes from send, so the filter alone explains a difference in outputs they map alike.
    fw::TModule& any = Add("in_midi.dll", "channel=0;1=cc7;2=note60;3=off;4=cc1");
    fw::TModule& ten = Add("in_midi.dll", "channel=10;1=cc7;2=note60");
    auto send = [&](std::vector<uint8_t> bytes) {
        feed(any.Rec(), bytes.data(), static_cast<int32_t>(bytes.size()));
        feed(ten.Rec(), bytes.data(), static_cast<int32_t>(bytes.size()));
    };
    send({0xB0, 7, 127});  // channel 1
    EXPECT_EQ(Out(any, 1), 5119);
    EXPECT_EQ(Out(ten, 1), 0); // not its channel
    send({0xB9, 7, 64});   // channel 10
    EXPECT_EQ(Out(any, 1), 2580); // whichever channel sent last
    EXPECT_EQ(Out(ten, 1), 2580);
    send({0xB0, 7, 0});
    EXPECT_EQ(Out(any, 1), 0);
    // The 0 was sent on channel 1, so this module keeps the 2580 it last took from channel 10.
    EXPECT_EQ(Out(ten, 1), 2580);

    send({0x99, 60, 127});
    EXPECT_EQ(Out(any, 2), 5119);
    EXPECT_EQ(Out(ten, 2), 5119);
    send({0x89, 60, 50});  // released
    EXPECT_EQ(Out(any, 2), 0);
    EXPECT_EQ(Out(ten, 2), 0);
    send({0xB0, 3, 127, 0x90, 61, 127}); // nothing is mapped to these
    // Output 3 is off, output 4 waits for controller 1, which has not been sent yet, and 5 to 8
    // have no mapping.
    for (int o = 3; o <= 8; ++o) EXPECT_EQ(Out(any, o), 0) << "output " << o;
    send({0xB0, 1, 32});
    EXPECT_EQ(Out(any, 3), 0); // off
    // 32 * 5119 / 127 = 1289.83, which comes out as 1290.
    EXPECT_EQ(Out(any, 4), 1290);
}

bool HasSequencer() {
    struct stat s;
    return stat("/dev/snd/seq", &s) == 0;
}

TEST_F(MidiTest, AControllerSentToThePortReachesItsOutput) {
    if (!HasSequencer()) GTEST_SKIP() << "no /dev/snd/seq on this machine";
    // A source of our own, which the module connects itself to by name.
    snd_seq_t* seq = nullptr;
    ASSERT_EQ(snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(seq, "fwdev test keyboard");
    // The read and subscribe-read capabilities let another client connect to this port and receive
    // from it.
    int port = snd_seq_create_simple_port(seq, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    ASSERT_GE(port, 0);
    // The named client and its port must exist before this line, since the module looks for its
    // source when the settings open. The name given is only part of the client's and in other
    // case, so the match has to allow both.
    fw::TModule& midi = Add("in_midi.dll", "channel=2;source=FWDEV TEST;1=cc20;2=note40");
    auto address = Export<int32_t (*)(TModuleRecord*)>("in_midi.dll", "fwdev_midi_address");
    ASSERT_GE(address(midi.Rec()), 0);
    // The parameter is auto because each lambda passed in has its own type. Events go to the
    // port's subscribers, without a queue and past the output buffer, so no drain call is needed.
    auto send = [&](auto set) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        set(ev);
        snd_seq_event_output_direct(seq, &ev);
    };
    // Channel 1 counted from 0 is the module's channel=2.
    send([](snd_seq_event_t& ev) { snd_seq_ev_set_controller(&ev, 1, 20, 127); });
    send([](snd_seq_event_t& ev) { snd_seq_ev_set_noteon(&ev, 1, 40, 64); });
    // Delivery is asynchronous, so the outputs are polled for up to three seconds instead of being
    // read once.
    EXPECT_TRUE(WaitFor([&] { return Out(midi, 1) == 5119 && Out(midi, 2) == 2580; }, 3s))
        << Out(midi, 1) << " " << Out(midi, 2);
    snd_seq_close(seq);
}

} // namespace
} // namespace fwdev_test

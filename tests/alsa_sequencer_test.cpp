// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel sequencer that scripts/alsa-vm gives the tests labelled "alsa": its "Midi Through"
// client, a virtual MIDI card whose raw side plays a keyboard, and notes routed exactly.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each test opens its own client on the kernel sequencer, finds a port by name, subscribes to it,
// then plays notes and compares what comes back field by field. The fixture holds the two things
// the tests share: the sequencer handle and the port that receives. Subscriptions have to be in
// place before the first note goes out, since an event sent to subscribers reaches only those
// connected at that moment. The comparison takes events in the order sent and then checks that the
// input is empty.
constexpr int WaitMs = 10000;  // only a guard against a lost event; delivery takes microseconds

struct Port {
    snd_seq_addr_t address;
    std::string clientName;
    std::string portName;
    int card;  // -1 for a client that no sound card backs
};

struct Note {
    unsigned char channel;
    unsigned char key;
    unsigned char velocity;
};

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Non-blocking mode makes an empty input return an error at once. Receive relies on that
        // to fall back to a timed poll, and ExpectNotes to see that nothing is left.
        ASSERT_EQ(snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK), 0)
            << "no ALSA sequencer here: run under scripts/alsa-vm";
        ASSERT_EQ(snd_seq_set_client_name(seq, "alsa_sequencer_test"), 0);
        receiver = snd_seq_create_simple_port(seq, "receiver", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_APPLICATION);
        ASSERT_GE(receiver, 0);
    }

    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, so the handle may still be null
        // here.
        if (seq != nullptr)
            snd_seq_close(seq);
    }

    std::vector<Port> Ports() const
    {
        std::vector<Port> ports;
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        // These buffers live on the stack until Ports returns, so they are allocated once, outside
        // the loops, and reused by each query.
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // A query looks for the next number above the one set, so starting at -1 includes client
        // 0; the port number is reset to -1 for each client for the same reason.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) == 0) {
            snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) == 0)
                ports.push_back({*snd_seq_port_info_get_addr(port), snd_seq_client_info_get_name(client),
                                 snd_seq_port_info_get_name(port), snd_seq_client_info_get_card(client)});
        }
        return ports;
    }

    std::optional<Port> PortNamed(const std::string& name) const
    {
        for (const Port& port : Ports())
            if (port.portName == name)
                return port;
        return std::nullopt;
    }

    // The next event for the receiver, or nothing once WaitMs has passed without one.
    std::optional<snd_seq_event_t> Receive()
    {
        std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq, POLLIN)));
        snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        for (;;) {
            snd_seq_event_t* event = nullptr;
            // Input is tried before polling because one read can bring several events into the
            // library's buffer, where poll, which watches only the descriptors, would not see
            // them.
            if (snd_seq_event_input(seq, &event) >= 0 && event != nullptr)
                return *event;
            if (poll(fds.data(), fds.size(), WaitMs) <= 0)
                return std::nullopt;
        }
    }

    void ExpectNotes(const std::vector<Note>& sent, snd_seq_addr_t source)
    {
        for (const Note& note : sent) {
            const auto event = Receive();
            ASSERT_TRUE(event.has_value()) << "key " << int{note.key} << " never arrived";
            EXPECT_EQ(event->type, SND_SEQ_EVENT_NOTEON);
            // The casts to int make a failure print numbers instead of characters.
            EXPECT_EQ(int{event->data.note.channel}, int{note.channel});
            EXPECT_EQ(int{event->data.note.note}, int{note.key});
            EXPECT_EQ(int{event->data.note.velocity}, int{note.velocity});
            EXPECT_EQ(event->source.client, source.client);
            EXPECT_EQ(event->source.port, source.port);
            // The sender addressed its subscribers, not this port; the sequencer fills in the
            // subscriber's address on delivery.
            EXPECT_EQ(event->dest.client, snd_seq_client_id(seq));
            EXPECT_EQ(event->dest.port, receiver);
        }
        snd_seq_event_t* extra = nullptr;
        EXPECT_LT(snd_seq_event_input(seq, &extra), 0) << "an event arrived that nobody sent";
    }

    snd_seq_t* seq = nullptr;
    int receiver = -1;
};

TEST_F(SequencerTest, ListsMidiThroughAndTheVirtualCard)
{
    const auto through = PortNamed("Midi Through Port-0");
    ASSERT_TRUE(through.has_value());
    EXPECT_EQ(through->clientName, "Midi Through");
    EXPECT_EQ(through->card, -1);

    const auto keyboard = PortNamed("VirMIDI 0-0");
    ASSERT_TRUE(keyboard.has_value());
    EXPECT_EQ(keyboard->clientName, "Virtual Raw MIDI 0-0");
    EXPECT_EQ(keyboard->card, 0);
    EXPECT_NE(keyboard->address.client, through->address.client);
}

TEST_F(SequencerTest, DeliversNotesThroughMidiThroughExactly)
{
    const auto through = PortNamed("Midi Through Port-0");
    ASSERT_TRUE(through.has_value());
    const int sender = snd_seq_create_simple_port(seq, "sender", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                  SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(sender, 0);
    // Together the two connections make the path sender, Midi Through, receiver, so the notes
    // arrive with Midi Through's address as their source.
    ASSERT_EQ(snd_seq_connect_to(seq, sender, through->address.client, through->address.port), 0);
    ASSERT_EQ(snd_seq_connect_from(seq, receiver, through->address.client, through->address.port), 0);

    // The values reach both ends of channel (0 and 15) and key (0 and 127). Velocity starts at 1,
    // because MIDI reads a note-on with velocity 0 as a note-off.
    const std::vector<Note> notes = {{0, 60, 1}, {9, 36, 64}, {15, 127, 127}, {3, 0, 100}};
    for (const Note& note : notes) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, sender);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_noteon(&event, note.channel, note.key, note.velocity);
        // Direct output skips the library's output buffer, so no drain call is needed.
        ASSERT_GE(snd_seq_event_output_direct(seq, &event), 0);
    }
    ExpectNotes(notes, through->address);
}

TEST_F(SequencerTest, TurnsBytesOnTheCardsRawSideIntoTheSameNotes)
{
    const auto keyboard = PortNamed("VirMIDI 0-0");
    ASSERT_TRUE(keyboard.has_value());
    ASSERT_EQ(snd_seq_connect_from(seq, receiver, keyboard->address.client, keyboard->address.port), 0);

    const std::string device = "/dev/snd/midiC" + std::to_string(keyboard->card) + "D0";
    const int raw = open(device.c_str(), O_WRONLY);
    ASSERT_GE(raw, 0) << device;
    // The second note reuses the first one's status byte (running status), as keyboards do.
    const unsigned char bytes[] = {0x90, 64, 1, 65, 127, 0x9F, 21, 88};
    const ssize_t written = write(raw, bytes, sizeof bytes);
    // Closed before the count is asserted, so that a short write does not leave the descriptor
    // open.
    close(raw);
    ASSERT_EQ(written, static_cast<ssize_t>(sizeof bytes));

    // The low four bits of a status byte are the channel: 0x90 gives channel 0 for keys 64 and 65,
    // and 0x9F gives channel 15 for key 21.
    ExpectNotes({{0, 64, 1}, {0, 65, 127}, {15, 21, 88}}, keyboard->address);
}

}  // namespace

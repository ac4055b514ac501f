/*
 * Subscribes one ALSA sequencer port to the sources whose names contain a text, and keeps the
 * latest value of each note and controller. A thread sleeps in poll on the sequencer's descriptors
 * and an eventfd, decodes what arrives and stores it in the MidiLatest given by the caller, which
 * is held by reference and must outlive this object. System announcements come through the same
 * queue, so ports that appear later are connected from that thread. The source text has no lock:
 * it changes only while the thread is stopped.
 */
#include "midi_seq.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <vector>

#include "midi_seq_event.h"

namespace fwdev {

MidiLatest::MidiLatest() {
    // Stored one by one because, before C++20, a default-constructed atomic holds no defined
    // value.
    for (int c = 0; c < 17; ++c)
        for (int n = 0; n < 128; ++n) {
            control[c][n].store(0, std::memory_order_relaxed);
            note[c][n].store(0, std::memory_order_relaxed);
        }
}

// Indexes without a check: channel must be 1..16 and number 0..127, as DecodeSeqEvent ensures.
// Controller 7 at 100 on channel 3 sets control[3][7] and control[0][7]. A note-off carries value
// 0, so it clears its note.
void MidiLatest::Take(const MidiMessage& msg) {
    auto& table = msg.kind == MidiMessage::Control ? control : note;
    table[msg.channel][msg.number].store(msg.value, std::memory_order_relaxed);
    table[0][msg.number].store(msg.value, std::memory_order_relaxed);
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

constexpr unsigned Readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

} // namespace

struct MidiSequencer::Impl {
    MidiLatest& latest;
    snd_seq_t* seq = nullptr;
    int port = -1;
    int wake = -1; // eventfd that ends the thread
    std::string source; // the thread's while it runs
    std::atomic<uint32_t> received{0};
    std::thread thread;

    explicit Impl(MidiLatest& l) : latest(l) {}

    bool Matches(const char* client, const char* portName) const {
        // An empty text would be found in every name, so it has to be refused before the search.
        if (source.empty()) return false;
        std::string want = Lower(source);
        return Lower(client).find(want) != std::string::npos || Lower(portName).find(want) != std::string::npos;
    }

    // Connects the matching readable ports, of one client and port or of all (-1).
    void Connect(int onlyClient, int onlyPort) {
        snd_seq_client_info_t* ci;
        snd_seq_port_info_t* pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        const int self = snd_seq_client_id(seq);
        // The queries return the next id above the one set, so -1 starts at the first; the port
        // loop restarts the same way for each client.
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq, ci) >= 0) {
            int client = snd_seq_client_info_get_client(ci);
            if (client == self || (onlyClient >= 0 && client != onlyClient)) continue;
            snd_seq_port_info_set_client(pi, client);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq, pi) >= 0) {
                int p = snd_seq_port_info_get_port(pi);
                // Both capability bits are required: readable, and open to subscription by others.
                if ((onlyPort >= 0 && p != onlyPort) || (snd_seq_port_info_get_capability(pi) & Readable) != Readable)
                    continue;
                if (Matches(snd_seq_client_info_get_name(ci), snd_seq_port_info_get_name(pi)))
                    snd_seq_connect_from(seq, port, client, p); // already connected: refused, harmless
            }
        }
    }

    void Run() {
        int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
        snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(count), POLLIN);
        // The extra last slot watches the eventfd, so Stop can end a poll that has no timeout.
        fds[static_cast<size_t>(count)] = {wake, POLLIN, 0};
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[static_cast<size_t>(count)].revents) return;
            snd_seq_event_t* ev = nullptr;
            // The sequencer was opened non-blocking, so an empty queue gives a negative result and
            // leads back to poll.
            while (snd_seq_event_input(seq, &ev) >= 0 && ev) {
                MidiMessage msg;
                if (DecodeSeqEvent(*ev, msg)) {
                    latest.Take(msg);
                    received.fetch_add(1, std::memory_order_relaxed);
                } else if (ev->type == SND_SEQ_EVENT_PORT_START) {
                    Connect(ev->data.addr.client, ev->data.addr.port); // a controller plugged in later
                }
            }
        }
    }

    void Stop() {
        if (!thread.joinable()) return;
        uint64_t one = 1;
        if (write(wake, &one, sizeof one) < 0) {} // cannot fail on an eventfd short of overflow
        thread.join();
        // Resets the eventfd's counter to 0; a count left over would make the next Run return at
        // once.
        uint64_t drained;
        if (read(wake, &drained, sizeof drained) < 0) {}
    }

    void Start() {
        Stop();
        if (!seq) return;
        // Connecting before the thread exists keeps the sequencer handle and the source text in
        // one thread's hands at a time.
        Connect(-1, -1);
        thread = std::thread([this] { Run(); });
    }
};

static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

MidiSequencer::MidiSequencer(MidiLatest& latest) : impl_(new Impl(latest)) {
    Impl& m = *impl_;
    snd_lib_error_set_handler(QuietAlsa); // a machine without a sequencer: the view says so
    int opened = snd_seq_open(&m.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (opened < 0) {
        m.seq = nullptr;
        return;
    }
    snd_seq_set_client_name(m.seq, "Flarewave");
    m.port = snd_seq_create_simple_port(m.seq, "MIDI Input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    m.wake = eventfd(0, EFD_CLOEXEC);
    // A null seq marks the whole object as not open, and Start then does nothing. An eventfd that
    // was made is still closed by the destructor.
    if (m.port < 0 || m.wake < 0) {
        snd_seq_close(m.seq);
        m.seq = nullptr;
        return;
    }
    snd_seq_connect_from(m.seq, m.port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    m.Start();
}

MidiSequencer::~MidiSequencer() {
    // The thread must be joined first, as it uses the handle and the descriptor released next.
    impl_->Stop();
    if (impl_->seq) snd_seq_close(impl_->seq);
    if (impl_->wake >= 0) close(impl_->wake);
    delete impl_;
}

bool MidiSequencer::IsOpen() const { return impl_->seq != nullptr; }
int MidiSequencer::Client() const { return impl_->seq ? snd_seq_client_id(impl_->seq) : -1; }
int MidiSequencer::Port() const { return impl_->port; }
uint32_t MidiSequencer::Received() const { return impl_->received.load(std::memory_order_relaxed); }

void MidiSequencer::SetSource(const std::string& source) {
    if (source == impl_->source && impl_->thread.joinable()) return;
    impl_->Stop(); // the thread reads the name when a port appears
    impl_->source = source;
    impl_->Start();
}

} // namespace fwdev

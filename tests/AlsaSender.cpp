// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlsaSender.h"

#include <poll.h>

#include <chrono>
#include <vector>

#include "Eventually.h"
#include "platform/AlsaPoolFigures.h"
#include "platform/QuietLibraries.h"

namespace {

// How long a refused event waits for room in its subscribers' pools before it is given up.
constexpr auto RoomBound = std::chrono::seconds(60);

}  // namespace

// Opens one sequencer client with a port for each name; a name's index is the port argument of the
// other methods. If the client cannot be opened, sequencer_ is null; if a port cannot be created,
// ports_ is emptied, so it never holds a partial set, and the client stays open until the
// destructor.
AlsaSender::AlsaSender(const std::string& clientName, const std::vector<std::string>& portNames, unsigned portType)
    : clientName_(clientName), portNames_(portNames), portType_(portType)
{
    platform::QuietMidiLibraries();
    if (snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
        sequencer_ = nullptr;
        return;
    }
    snd_seq_set_client_name(sequencer_, clientName.c_str());
    for (const std::string& name : portNames) {
        // The two capabilities together let other clients subscribe to what this port sends.
        const int port = snd_seq_create_simple_port(sequencer_, name.c_str(),
                                                    SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                    portType);
        if (port < 0) {
            ports_.clear();
            return;
        }
        ports_.push_back(port);
    }
}

AlsaSender::~AlsaSender()
{
    if (sequencer_ != nullptr)
        snd_seq_close(sequencer_);
}

int AlsaSender::Client() const { return snd_seq_client_id(sequencer_); }

// Client "Piano" with port "Keys" at address 128:0 gives "Piano:Keys 128:0".
std::string AlsaSender::Identity(std::size_t port) const
{
    return clientName_ + ":" + portNames_[port] + " " + std::to_string(Client()) + ":" + std::to_string(ports_[port]);
}

// Deleting a port ends its subscriptions, so the new one starts with none. Its number may differ,
// which is why the slot in ports_ is rewritten while the index stays the same.
bool AlsaSender::Recreate(std::size_t port)
{
    if (snd_seq_delete_simple_port(sequencer_, ports_[port]) < 0)
        return false;
    ports_[port] = snd_seq_create_simple_port(sequencer_, portNames_[port].c_str(),
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, portType_);
    return ports_[port] >= 0;
}

int AlsaSender::Subscribers(std::size_t port) const
{
    snd_seq_query_subscribe_t* query = nullptr;
    snd_seq_query_subscribe_malloc(&query);
    snd_seq_addr_t root{static_cast<unsigned char>(Client()), static_cast<unsigned char>(ports_[port])};
    snd_seq_query_subscribe_set_root(query, &root);
    // Asks for the clients that read from the root port, not those that write to it.
    snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
    snd_seq_query_subscribe_set_index(query, 0);
    // Any successful query reports the port's total, so index 0 is enough; with no subscriber that
    // query fails and the count stays 0.
    int count = 0;
    if (snd_seq_query_port_subscribers(sequencer_, query) >= 0)
        count = snd_seq_query_subscribe_get_num_subs(query);
    snd_seq_query_subscribe_free(query);
    return count;
}

bool AlsaSender::Note(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity, std::size_t port)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.type = type;
    event.data.note.channel = static_cast<unsigned char>(channel);
    event.data.note.note = static_cast<unsigned char>(note);
    event.data.note.velocity = static_cast<unsigned char>(velocity);
    return Send(event, port);
}

// Sends past the output buffer and, when a subscriber's pool is full, waits for room and tries
// again. Every refusal is counted in refused_, including those a later try makes good; with retry_
// off the first one ends the send.
bool AlsaSender::Send(snd_seq_event_t& event, std::size_t port)
{
    snd_seq_ev_set_source(&event, ports_[port]);
    snd_seq_ev_set_subs(&event);
    // Direct means outside any queue, so the event is delivered at once and not scheduled.
    snd_seq_ev_set_direct(&event);
    for (;;) {
        const int result = snd_seq_event_output_direct(sequencer_, &event);
        if (result >= 0)
            return true;
        // These two errors are taken as a full pool; waiting for room would not cure any other.
        if (result != -EAGAIN && result != -ENOMEM)
            return false;
        ++refused_;
        // Room seen here can be taken by another sender before the next try, hence the loop; the
        // bound applies to each wait, not to the whole send.
        if (!retry_ || !Eventually([&] { return SubscribersHaveRoom(port); }, RoomBound))
            return false;
    }
}

bool AlsaSender::SubscribersHaveRoom(std::size_t port) const { return SubscribersPools(port, false); }

bool AlsaSender::SubscribersHaveReadAll(std::size_t port) const { return SubscribersPools(port, true); }

// True when no subscriber fails the test chosen by empty: no cell in use, or else at least one
// free. A pool with 3 cells in use and 5 free has room but has not been read to the end.
bool AlsaSender::SubscribersPools(std::size_t port, bool empty) const
{
    pollfd fd{-1, 0, 0};
    // Nothing is polled; the call only supplies the descriptor through which the pools are looked
    // up.
    if (snd_seq_poll_descriptors(sequencer_, &fd, 1, POLLOUT) != 1)
        return false;
    snd_seq_query_subscribe_t* query = nullptr;
    // Stack memory, so the returns inside the loop have nothing to free.
    snd_seq_query_subscribe_alloca(&query);
    const snd_seq_addr_t root{static_cast<unsigned char>(Client()), static_cast<unsigned char>(ports_[port])};
    snd_seq_query_subscribe_set_root(query, &root);
    snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
    for (int index = 0;; ++index) {
        snd_seq_query_subscribe_set_index(query, index);
        // The query fails once the index passes the last subscriber, which ends the walk; a port
        // without subscribers gives true at once.
        if (snd_seq_query_port_subscribers(sequencer_, query) < 0)
            return true;
        const std::optional<platform::InputPoolCells> pool =
            platform::InputPoolNow(fd.fd, snd_seq_query_subscribe_get_addr(query)->client);
        // A subscriber whose pool figures are not available is passed over.
        if (pool && (empty ? pool->inUse != 0 : pool->free == 0))
            return false;
    }
}

/*
 * Performs one HTTP GET per Response on a thread of its own and hands head and body to the caller
 * through a shared Transfer. send_get prepares the curl handles, starts run and blocks until the
 * head, a failure or the end shows up; run drives curl, whose calls to on_header and on_body fill
 * the Transfer, and next takes the chunks out. One mutex guards the Transfer, and one condition
 * variable carries news both ways: data for the reader, room for the transfer. Destroying the
 * Response abandons the transfer and joins its thread.
 */
#include "vorn-platform/update/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

namespace vorn_platform::update::http {

using Clock = std::chrono::steady_clock;

// Shared by the transfer thread and the reading side.
struct Response::Transfer {
    std::mutex mutex;
    std::condition_variable changed;
    // Head
    bool head_done = false;
    long status = 0;
    std::optional<std::string> location;
    std::optional<std::uint64_t> content_length;
    // Body
    std::deque<std::vector<std::uint8_t>> chunks;
    bool ended = false;
    std::optional<vorn::Error> failure;
    bool abandoned = false;  // the reading side has gone
    std::uint64_t received = 0;
    // Moved on by header lines and body pieces; run measures the stall from it. It starts at
    // construction, so the time to connect counts towards the stall as well.
    Clock::time_point last_activity = Clock::now();
};

namespace {

// With chunks of at most 65536 bytes, the queue holds no more than 4 MiB, whatever the size of the
// body.
constexpr std::size_t kQueued = 64;  // chunks held before the transfer waits for the reader

std::once_flag curl_ready;

// Owned by the transfer thread once it starts. The object must stay at one address, since curl
// holds a raw pointer to it for the callbacks; moving the unique_ptr keeps that address.
struct Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    Client client;
    std::shared_ptr<Response::Transfer> t;
    ~Handles() {
        // The easy handle leaves the multi handle before either is freed, and the URL handle goes
        // last because the easy handle only refers to it.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (url) curl_url_cleanup(url);
    }
};

std::string trim_line(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return std::string(s);
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* h = static_cast<Handles*>(user);
    std::string_view line(data, size * n);
    std::lock_guard lock(h->t->mutex);
    h->t->last_activity = Clock::now();
    if (line.starts_with("HTTP/")) {
        h->t->location.reset();
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(h->easy, CURLINFO_RESPONSE_CODE, &code);
        // Codes from 100 to 199 are interim: with 100 followed by 200, the first blank line is
        // passed over and the second completes the head.
        if (code >= 200 || code == 0) {
            h->t->status = code;
            curl_off_t length = -1;
            curl_easy_getinfo(h->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0) h->t->content_length = static_cast<std::uint64_t>(length);
            h->t->head_done = true;
            h->t->changed.notify_all();
        }
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        // ASCII only: the C library's tolower follows the app's locale, and a Turkish one keeps "I".
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        // Cutting at the first colon leaves those inside the address alone. A repeated header
        // overwrites the earlier value, and a blank one gives an empty string, not none.
        if (name == "location") h->t->location = trim_line(line.substr(colon + 1));
    }
    return size * n;
}

// Runs on the transfer thread inside curl_multi_perform. While the queue is full it blocks here,
// so curl reads nothing more from the peer until next has made room.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* h = static_cast<Handles*>(user);
    size_t total = size * n;
    std::unique_lock lock(h->t->mutex);
    if (h->t->abandoned) return CURL_WRITEFUNC_ERROR;
    h->t->received += total;
    // A body of exactly body_cap bytes passes; one byte more fails, and the piece that crosses the
    // limit is not queued. The failure is stored before curl is told, so run keeps this text
    // instead of curl's general write error.
    if (h->t->received > h->client.body_cap) {
        h->t->failure =
            vorn::Error::invalid_data(fmt::format("the body is over {} bytes", h->client.body_cap));
        return CURL_WRITEFUNC_ERROR;
    }
    for (size_t at = 0; at < total; at += kChunk) {
        size_t len = std::min(kChunk, total - at);
        // The wait gives up the mutex, which next needs to take a chunk. Testing abandoned as well
        // lets the destructor's join finish when the queue is full and nobody reads.
        h->t->changed.wait(lock, [&] { return h->t->abandoned || h->t->chunks.size() < kQueued; });
        if (h->t->abandoned) return CURL_WRITEFUNC_ERROR;
        h->t->chunks.emplace_back(reinterpret_cast<std::uint8_t*>(data) + at,
                                  reinterpret_cast<std::uint8_t*>(data) + at + len);
        h->t->changed.notify_all();
    }
    // A reader that kept us waiting is no stall of the peer.
    h->t->last_activity = Clock::now();
    return total;
}

void run(std::unique_ptr<Handles> h) {
    auto& t = *h->t;
    const auto started = Clock::now();
    auto fail = [&](vorn::Error e) {
        std::lock_guard lock(t.mutex);
        if (!t.failure) t.failure = std::move(e);
        t.changed.notify_all();
    };
    int running = 1;
    while (running) {
        // Called without the mutex: the callbacks run inside this call and lock it themselves, and
        // std::mutex is not recursive.
        CURLMcode mc = curl_multi_perform(h->multi, &running);
        if (mc != CURLM_OK) return fail(vorn::Error::other(curl_multi_strerror(mc)));
        if (!running) break;
        // The 50 ms bound lets abandonment, a stall and a late head be noticed even when the peer
        // sends nothing.
        curl_multi_poll(h->multi, nullptr, 0, 50, nullptr);
        std::lock_guard lock(t.mutex);
        if (t.abandoned) return;
        auto now = Clock::now();
        if (h->client.stall && now - t.last_activity > *h->client.stall) {
            t.failure = vorn::Error(vorn::ErrorKind::TimedOut,
                                    fmt::format("no data for {}", short_duration(*h->client.stall)));
            t.changed.notify_all();
            return;
        }
        if (h->client.head && !t.head_done && now - started > *h->client.head) {
            t.failure = vorn::Error(vorn::ErrorKind::TimedOut, fmt::format("no response head within {}",
                                                                           short_duration(*h->client.head)));
            t.changed.notify_all();
            return;
        }
    }
    int left = 0;
    CURLcode result = CURLE_OK;
    while (CURLMsg* m = curl_multi_info_read(h->multi, &left))
        if (m->msg == CURLMSG_DONE) result = m->data.result;
    std::lock_guard lock(t.mutex);
    if (!t.failure && result == CURLE_OK) t.ended = true;
    if (!t.failure && result != CURLE_OK) {
        auto kind = result == CURLE_OPERATION_TIMEDOUT ? vorn::ErrorKind::TimedOut : vorn::ErrorKind::Other;
        t.failure = vorn::Error(kind, curl_easy_strerror(result));
    }
    t.changed.notify_all();
}

}  // namespace

// Whole seconds leave first, so zero gives "0s" and the loop below stops before the point: 1050
// becomes "1.050", then "1.05s".
std::string short_duration(std::chrono::milliseconds d) {
    auto ms = d.count();
    if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
    if (ms < 1000) return fmt::format("{}ms", ms);
    std::string s = fmt::format("{:.3f}", ms / 1000.0);
    while (s.back() == '0') s.pop_back();
    return s + "s";
}

vorn::Result<std::unique_ptr<Response>> send_get(const Client& client, const std::string& url) {
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto h = std::make_unique<Handles>();
    h->client = client;
    h->t = std::make_shared<Response::Transfer>();
    h->multi = curl_multi_init();
    h->easy = curl_easy_init();
    h->url = curl_url();
    if (!h->multi || !h->easy || !h->url)
        return vorn::fail(vorn::Error::other("the HTTP client cannot start"));
    if (curl_url_set(h->url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return vorn::fail(vorn::Error::invalid_input(fmt::format("{} is not a URL", url)));

    auto limit = [&](std::chrono::milliseconds wait) {
        return static_cast<long>(client.stall ? std::min(wait, *client.stall).count() : wait.count());
    };
    curl_easy_setopt(h->easy, CURLOPT_CURLU, h->url);
    curl_easy_setopt(h->easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h->easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h->easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h->easy, CURLOPT_BUFFERSIZE, static_cast<long>(kChunk));
    curl_easy_setopt(h->easy, CURLOPT_CONNECTTIMEOUT_MS, limit(client.connect));
    if (client.whole) curl_easy_setopt(h->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(client.whole->count()));
    curl_easy_setopt(h->easy, CURLOPT_USERAGENT, "VornOffice");
    curl_easy_setopt(h->easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h->easy, CURLOPT_HEADERDATA, h.get());
    curl_easy_setopt(h->easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h->easy, CURLOPT_WRITEDATA, h.get());
    curl_multi_add_handle(h->multi, h->easy);

    std::unique_ptr<Response> response(new Response());
    response->transfer_ = h->t;
    auto t = h->t;
    try {
        response->thread_ = std::thread(run, std::move(h));
    } catch (const std::system_error& e) {
        return vorn::fail(vorn::Error::from_errno(e.code().value(), "cannot start the download thread"));
    }
    std::unique_lock lock(t->mutex);
    t->changed.wait(lock, [&] { return t->head_done || t->failure || t->ended; });
    // A failure after the head is not reported here; next gives it once the queued chunks are
    // read.
    if (!t->head_done) {
        vorn::Error e = t->failure ? *t->failure : vorn::Error::other("the server sent no response head");
        lock.unlock();
        return vorn::fail(std::move(e));
    }
    // Copied while the lock is held, so that the accessors of Response need no lock later.
    response->status_ = t->status;
    response->location_ = t->location;
    response->content_length_ = t->content_length;
    return response;
}

Response::~Response() {
    if (transfer_) {
        std::lock_guard lock(transfer_->mutex);
        transfer_->abandoned = true;
        transfer_->changed.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

Received Response::next(std::chrono::milliseconds wait) {
    auto& t = *transfer_;
    std::unique_lock lock(t.mutex);
    t.changed.wait_for(lock, wait, [&] { return !t.chunks.empty() || t.ended || t.failure; });
    // Queued chunks go out first, so what arrived before a failure still reaches the reader. A
    // failure or the end stays set, and later calls give it again.
    if (!t.chunks.empty()) {
        auto chunk = std::move(t.chunks.front());
        t.chunks.pop_front();
        t.changed.notify_all();
        return chunk;
    }
    if (t.failure) return *t.failure;
    if (t.ended) return End{};
    return Waiting{};
}

vorn::Result<std::vector<std::uint8_t>> Response::read_all() {
    std::vector<std::uint8_t> body;
    while (true) {
        // The second is only a waking interval: Waiting loops again, and how long the call may
        // last is left to the client's limits. On a failure the bytes gathered so far are dropped.
        Received r = next(std::chrono::milliseconds(1000));
        if (auto* chunk = std::get_if<std::vector<std::uint8_t>>(&r))
            body.insert(body.end(), chunk->begin(), chunk->end());
        else if (std::holds_alternative<End>(r))
            return body;
        else if (auto* e = std::get_if<vorn::Error>(&r))
            return vorn::fail(*e);
    }
}

}  // namespace vorn_platform::update::http

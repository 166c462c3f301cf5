// Loads a 10,000-line lyric through the store (from a loopback server) and looks up the active
// line twenty times per simulated second of the track, as the pill does while a track plays.
// Reports nanoseconds per lookup and the heap allocations made by the lookups.
#include "nowplaying/Lyrics.h"
#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
std::atomic<long long> g_allocations { 0 };
}

// Every heap allocation of the process goes through the C allocator: Qt's containers call it
// directly and the C++ runtime's operator new calls it too, so counting here sees them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool countingAllocations = false; // the sanitizer owns the allocator
#else
constexpr bool countingAllocations = true;
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);

void *malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void *memalign(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
}
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int lineCount = 10000;
    constexpr double lineSpacingSec = 0.47;
    constexpr int passes = 20;

    QByteArray synced;
    for (int i = 0; i < lineCount; ++i) {
        const int centis = i * 47;
        synced += QString::asprintf("[%02d:%02d.%02d]Line %d of the song\\n", centis / 6000,
            centis / 100 % 60, centis % 100, i)
                      .toUtf8();
    }
    LoopbackHttpServer server;
    if (!server.listen())
        return 2;
    server.setResponse({ .body = "{\"syncedLyrics\":\"" + synced + "\"}" });
    LyricsStore store;
    store.api().setBaseAddress(server.baseUrl());
    QObject::connect(
        &store, &LyricsStore::stateChanged, &app,
        [&] {
            if (store.state().kind() != LyricsStore::State::Kind::Loading)
                app.quit();
        });
    QTimer::singleShot(30000, &app, [&] { app.exit(3); });
    store.load(Track { .title = u"Bench"_s, .artist = u"Bench"_s, .album = u"Bench"_s });
    if (app.exec() != 0 || store.lines().size() != lineCount) {
        std::fprintf(stderr, "the lyric did not load\n");
        return 2;
    }

    // The counter must see an allocation, else its figure means nothing.
    const long long probe = g_allocations.load();
    const QString allocated = QString::number(lineCount).repeated(64);
    if (countingAllocations && (g_allocations.load() == probe || allocated.isEmpty())) {
        std::fprintf(stderr, "allocation counting is not active\n");
        return 2;
    }

    const double trackLength = lineCount * lineSpacingSec;
    const int lookupsPerPass = int(trackLength * 20);
    std::vector<double> nsPerLookup;
    long long allocations = 0;
    long long checksum = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const long long before = g_allocations.load();
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < lookupsPerPass; ++i) {
            const std::optional<qsizetype> index = store.activeIndex(i * 0.05);
            if (index)
                checksum += store.lines()[*index].text().size();
        }
        const auto end = std::chrono::steady_clock::now();
        allocations += g_allocations.load() - before;
        nsPerLookup.push_back(
            std::chrono::duration<double, std::nano>(end - begin).count() / lookupsPerPass);
    }
    std::sort(nsPerLookup.begin(), nsPerLookup.end());
    std::printf("LyricsStore::activeIndex over %d lines, %d lookups per pass (20 per simulated "
                "second), %d passes: median %.1f ns, min %.1f ns per lookup (target < 200 ns); "
                "%lld allocations in %lld lookups (target 0); checksum %lld\n",
        lineCount, lookupsPerPass, passes, nsPerLookup[nsPerLookup.size() / 2], nsPerLookup.front(),
        allocations, static_cast<long long>(lookupsPerPass) * passes, checksum);
    if (!countingAllocations)
        std::printf("(allocations not counted in a sanitizer build)\n");
    return allocations == 0 ? 0 : 1;
}

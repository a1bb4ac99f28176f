#include "document/id_map.h"
#include "document/persistent_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace pinora;

namespace {

std::map<QString, int> contents(const IdMap<int>& m)
{
    std::map<QString, int> out;
    m.forEach([&](const QString& k, int v) { out.emplace(k, v); });
    return out;
}

} // namespace

// Random sets and erases against std::map, keeping every old version alive: each version must
// still read back exactly as it was (no edit leaks into a shared node).
TEST(IdMap, MatchesReferenceAcrossVersions)
{
    std::mt19937 rng(7);
    std::vector<IdMap<int>> versions{IdMap<int>()};
    std::vector<std::map<QString, int>> expected{{}};
    for (int step = 0; step < 3000; ++step) {
        IdMap<int> m = versions.back();
        std::map<QString, int> ref = expected.back();
        const QString key = QStringLiteral("k%1").arg(rng() % 600);
        if (rng() % 3 == 0) {
            m = m.erase(key);
            ref.erase(key);
        } else {
            const int v = int(rng() % 1000);
            m = m.set(key, v);
            ref[key] = v;
        }
        ASSERT_EQ(m.size(), ref.size());
        versions.push_back(m);
        expected.push_back(ref);
    }
    for (size_t i = 0; i < versions.size(); i += 97)
        EXPECT_EQ(contents(versions[i]), expected[i]) << "version " << i;
    const IdMap<int>& last = versions.back();
    for (const auto& [k, v] : expected.back())
        EXPECT_EQ(*last.find(k), v);
    EXPECT_FALSE(last.contains(QStringLiteral("absent")));
}

TEST(IdMap, DiffReportsOnlyChangedKeysAndEqualityFollowsContent)
{
    IdMap<int> a;
    for (int i = 0; i < 500; ++i)
        a = a.set(QStringLiteral("b%1").arg(i), i);
    const IdMap<int> b =
        a.set(QStringLiteral("b7"), 70).erase(QStringLiteral("b9")).set(QStringLiteral("new"), 1);
    std::map<QString, std::pair<std::optional<int>, std::optional<int>>> seen;
    IdMap<int>::diff(a, b, std::equal_to<int>(), [&](const QString& k, const int* x, const int* y) {
        seen[k] = {x ? std::optional(*x) : std::nullopt, y ? std::optional(*y) : std::nullopt};
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[QStringLiteral("b7")], std::make_pair(std::optional(7), std::optional(70)));
    EXPECT_EQ(seen[QStringLiteral("b9")], std::make_pair(std::optional(9), std::optional<int>()));
    EXPECT_EQ(seen[QStringLiteral("new")], std::make_pair(std::optional<int>(), std::optional(1)));

    EXPECT_FALSE(IdMap<int>::equal(a, b, std::equal_to<int>()));
    // Same content built by another road is equal; the trie shape depends only on the keys.
    const IdMap<int> back =
        b.set(QStringLiteral("b7"), 7).set(QStringLiteral("b9"), 9).erase(QStringLiteral("new"));
    EXPECT_FALSE(back.sameAs(a));
    EXPECT_TRUE(IdMap<int>::equal(a, back, std::equal_to<int>()));
}

// Two versions edited apart from a shared base: the diff names exactly the keys whose values
// differ, whatever shapes the tries took.
TEST(IdMap, DiffMatchesReferenceForRandomEdits)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        IdMap<int> base;
        const int size = int(rng() % 300);
        for (int i = 0; i < size; ++i)
            base = base.set(QStringLiteral("k%1").arg(rng() % 400), int(rng() % 5));
        IdMap<int> a = base, b = base;
        for (int e = 0; e < int(rng() % 20); ++e) {
            IdMap<int>& m = rng() % 2 ? a : b;
            const QString key = QStringLiteral("k%1").arg(rng() % 400);
            m = rng() % 3 == 0 ? m.erase(key) : m.set(key, int(rng() % 5));
        }
        const auto ra = contents(a), rb = contents(b);
        std::set<QString> expected;
        for (const auto& [k, v] : ra)
            if (!rb.count(k) || rb.at(k) != v)
                expected.insert(k);
        for (const auto& [k, v] : rb)
            if (!ra.count(k))
                expected.insert(k);
        std::set<QString> seen;
        IdMap<int>::diff(a, b, std::equal_to<int>(), [&](const QString& k, const int* x, const int* y) {
            EXPECT_EQ(x != nullptr, ra.count(k) == 1);
            EXPECT_EQ(y != nullptr, rb.count(k) == 1);
            EXPECT_TRUE(seen.insert(k).second) << "reported twice";
        });
        EXPECT_EQ(seen, expected) << "round " << round;
        EXPECT_EQ(IdMap<int>::equal(a, b, std::equal_to<int>()), expected.empty());
    }
}

TEST(PersistentList, MatchesReferenceAcrossVersions)
{
    std::mt19937 rng(11);
    std::vector<PersistentList<int>> versions{PersistentList<int>()};
    std::vector<std::vector<int>> expected{{}};
    for (int step = 0; step < 3000; ++step) {
        PersistentList<int> l = versions.back();
        std::vector<int> ref = expected.back();
        const int op = int(rng() % 5);
        const int v = int(rng() % 100000);
        if (op <= 1 || ref.empty()) {
            const size_t at = rng() % (ref.size() + 1);
            l = l.insert(at, v);
            ref.insert(ref.begin() + std::ptrdiff_t(at), v);
        } else if (op == 2) {
            const size_t at = rng() % ref.size();
            l = l.erase(at);
            ref.erase(ref.begin() + std::ptrdiff_t(at));
        } else if (op == 3) {
            const size_t at = rng() % ref.size();
            l = l.set(at, v);
            ref[at] = v;
        } else {
            const int mod = 7 + int(rng() % 50);
            l = l.removeIf([&](int x) { return x % mod == 0; });
            std::erase_if(ref, [&](int x) { return x % mod == 0; });
        }
        ASSERT_EQ(l.size(), ref.size());
        versions.push_back(l);
        expected.push_back(ref);
    }
    for (size_t i = 0; i < versions.size(); i += 89) {
        EXPECT_EQ(versions[i].toVector(), expected[i]) << "version " << i;
        for (size_t k = 0; k < expected[i].size(); k += 13)
            EXPECT_EQ(versions[i][k], expected[i][k]);
    }
}

TEST(PersistentList, UnchangedResultsAreTheSameList)
{
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[size_t(i)] = i;
    const auto list = PersistentList<int>::fromVector(values);
    EXPECT_TRUE(list.transform([](int x) { return x; }).sameAs(list));
    EXPECT_TRUE(list.removeIf([](int) { return false; }).sameAs(list));

    const auto changed = list.transform([](int x) { return x == 500 ? -1 : x; });
    EXPECT_FALSE(changed.sameAs(list));
    EXPECT_EQ(changed[500], -1);
    EXPECT_EQ(list[500], 500);
    EXPECT_FALSE(PersistentList<int>::equal(list, changed, std::equal_to<int>()));
    EXPECT_TRUE(PersistentList<int>::equal(list, changed.set(500, 500), std::equal_to<int>()));
    // Same items in chunks of other sizes still compare equal.
    EXPECT_TRUE(PersistentList<int>::equal(list, list.insert(3, 9).erase(3), std::equal_to<int>()));
    EXPECT_TRUE(list.removeIf([](int) { return true; }).empty());
}

#include "document/id_set.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace pinora;

TEST(IdSet, PositionsHoldAcrossTheSwitchToAHash)
{
    // Small sets scan, large ones hash: both must give each id its first position and ignore
    // repeats, whatever the size at which the set changes over.
    for (const int count : {3, 64, 65, 5000}) {
        SCOPED_TRACE(count);
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << QUuid::createUuid().toString(QUuid::WithoutBraces);
        IdSet set;
        for (const QString& id : ids) {
            set.insert(id);
            set.insert(ids.front()); // a repeat changes nothing
        }
        ASSERT_EQ(set.size(), size_t(count));
        for (int i = 0; i < count; i += std::max(1, count / 50))
            EXPECT_EQ(set.indexOf(ids[i]), i);
        EXPECT_EQ(set.at(size_t(count - 1)), ids.back());
        EXPECT_FALSE(set.contains(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        EXPECT_FALSE(set.contains(QString()));
    }
}

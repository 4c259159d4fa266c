#include "pages/KvrNode.h"

#include <gtest/gtest.h>

TEST(KvrNodeTest, ControlIdHalves)
{
    CKvrNode::ControlId id(1234, 7);
    EXPECT_EQ(id.ID(), 1234);
    EXPECT_EQ(id.PageId(), 7);
    EXPECT_EQ(id.Value, 1234u + 7u * 65536u);
}

#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace kelvash::platform {
namespace {

TEST(TextCodec, ConvertsBetweenGbkAndUtf8) {
  const std::string gbk = "\xd5\xc5\xc8\xfd" "Ab1";  // 张三Ab1
  EXPECT_EQ(GbkToUtf8(gbk), "张三Ab1");
  EXPECT_EQ(Utf8ToGbk("张三Ab1"), gbk);
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(TextCodec, MarksWhatCannotBeConvertedInsteadOfDroppingIt) {
  // A lone lead byte at the end, and a character GBK does not have.
  EXPECT_EQ(GbkToUtf8("ab\xd5"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
}

}  // namespace
}  // namespace kelvash::platform

/*
 * Parses one reply with JSONValue and checks what JSONObject makes of each kind of member: numbers
 * become plain decimal text, strings, booleans and lists come through equal, and a null or absent
 * key gives a null value.
 */
#include "foundation/codec/JSONObject.h"

#include <gtest/gtest.h>

#include "foundation/codec/SBJSON.h"

namespace kelvo {
namespace KELVO_FILE_NS {

TEST(JSONObject, StoresDecoderValues) {
  auto reply =
      JSONValue("{\"id\":12345678901234567890,\"rate\":-1.50,\"name\":\"x\",\"none\":null,\"ok\":true,\"list\":[1]}");
  ASSERT_TRUE(reply);
  const ns::Value& r = *reply;
  EXPECT_EQ(JSONObject(r["id"]), ns::Value("12345678901234567890"));
  EXPECT_EQ(JSONObject(r["rate"]), ns::Value("-1.5"));  // plain text with a point, no grouping
  EXPECT_EQ(JSONObject(r["name"]), ns::Value("x"));
  EXPECT_TRUE(JSONObject(r["none"]).isNull());
  EXPECT_TRUE(JSONObject(r["absent"]).isNull());
  EXPECT_EQ(JSONObject(r["ok"]), ns::Value(true));  // booleans are not decimals
  EXPECT_EQ(JSONObject(r["list"]), r["list"]);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo

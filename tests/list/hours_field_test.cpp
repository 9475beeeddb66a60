/*
 * Runs readHoursField on single cell texts and compares the struct it returns with expected
 * values, in three independent tests that share no state. A table sets the minutes of the plain
 * reading beside those of the zone reading, because the same text can give two different offsets.
 * A further test looks at the sign and digits kept for a plain number. The last takes its expected
 * values from parseOffset, readZoneFieldForm and plainHours, so a change to one path without the
 * others fails here.
 */
#include "list/hours_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "list/offset_parser.h"
#include "zones/zone_table.h"

namespace zelvorn {
namespace {

using Kind = HoursField::Kind;

// What one reading of the hours cell says: its kind, the minutes the plain
// reading stores, and the minutes or the zone the zone reading would read.
TEST(ReadHoursField, SaysWhatTheCellIs) {
  // For "+0545" the plain reading takes 545 hours, 545 * 60 = 32700, which still fits 16 bits,
  // while the zone reading takes 5 * 60 + 45 = 345. Rows that call parseOffset check agreement
  // with it, not a fixed number.
  const struct {
    std::string text;
    Kind kind;
    std::int16_t minutes;
    std::optional<std::int16_t> zoneMinutes;
    std::string zone = {};
  } cases[] = {
      {"", Kind::kNothing, 0, std::nullopt},
      {"5", Kind::kHours, 300, 300},
      {"-3.5", Kind::kHours, -210, -210},
      {".5", Kind::kHours, 30, 30},
      {"5.", Kind::kHours, 300, 300},
      {"+0545", Kind::kHours, 32700, 345},
      {"5.75", Kind::kFraction, 300, 345},
      {"+5:45", Kind::kHoursAndMinutes, parseOffset("+5:45"), 345},
      {"UTC+2", Kind::kHoursAndMinutes, parseOffset("UTC+2"), 120},
      {"Europe/Zurich", Kind::kZone, parseOffset("Europe/Zurich"), std::nullopt, "Europe/Zurich"},
      {"UTC", Kind::kZone, parseOffset("UTC"), std::nullopt, "Etc/UTC"},
      {"IST", Kind::kText, parseOffset("IST"), std::nullopt},
      {"5,5", Kind::kText, parseOffset("5,5"), std::nullopt},
  };
  for (const auto& c : cases) {
    const HoursField field = readHoursField(c.text);
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.kind, c.kind) << c.text;
    EXPECT_EQ(field.minutes, c.minutes) << c.text;
    // A row with neither zone minutes nor a zone name expects no zone form. This has to be an
    // ASSERT, since the checks below dereference zoneForm.
    ASSERT_EQ(field.zoneForm.has_value(), c.zoneMinutes.has_value() || !c.zone.empty()) << c.text;
    if (c.zoneMinutes) {
      EXPECT_FALSE(field.zoneForm->zone.has_value()) << c.text;
      EXPECT_EQ(field.zoneForm->minutes, *c.zoneMinutes) << c.text;
    }
    if (!c.zone.empty()) {
      ASSERT_TRUE(field.zoneForm->zone.has_value()) << c.text;
      // Compared by the zone's name, which can differ from the cell: "UTC" gives "Etc/UTC".
      EXPECT_EQ(zoneName(*field.zoneForm->zone), c.zone) << c.text;
    }
  }
}

TEST(ReadHoursField, GivesAPlainNumbersParts) {
  const HoursField field = readHoursField("-03.50");
  ASSERT_TRUE(field.isPlain());
  EXPECT_TRUE(field.plain.negative);
  // The digits stay as written, leading and trailing zeros included.
  EXPECT_EQ(field.plain.whole, "03");
  EXPECT_TRUE(field.plain.point);
  EXPECT_EQ(field.plain.fraction, "50");
  EXPECT_FALSE(readHoursField("5:30").isPlain());
}

// Short hours are read on a path of their own; every reading of them is the
// one the general path gives hours of the same shape.
TEST(ReadHoursField, ReadsShortHoursAsLongerOnes) {
  for (const std::string text : {"5", "-3.5", "+10", ".5", "-.5", "0", "-0", "12.0", "9.9", "+14", "-12.3", "05"}) {
    const HoursField field = readHoursField(text);
    // The added zero may change the value, as "5" becomes "50", so only the longer text's
    // plainness is checked.
    const HoursField longer = readHoursField(text + "0");
    EXPECT_EQ(field.minutes, parseOffset(text)) << text;
    ASSERT_TRUE(field.zoneForm.has_value()) << text;
    const std::optional<ZoneFieldForm> form = readZoneFieldForm(text);
    ASSERT_TRUE(form.has_value()) << text;
    EXPECT_EQ(field.zoneForm->minutes, form->minutes) << text;
    EXPECT_EQ(field.zoneForm->intendedMinutes, form->intendedMinutes) << text;
    EXPECT_FALSE(field.zoneForm->zone.has_value()) << text;
    const std::optional<PlainHours> plain = plainHours(text);
    ASSERT_TRUE(plain.has_value()) << text;
    EXPECT_EQ(field.plain.negative, plain->negative) << text;
    EXPECT_EQ(field.plain.whole, plain->whole) << text;
    EXPECT_EQ(field.plain.point, plain->point) << text;
    EXPECT_EQ(field.plain.fraction, plain->fraction) << text;
    // "9.9" has the fraction "9", neither whole nor half, so kFraction is expected.
    EXPECT_EQ(field.kind, wholeOrHalf(plain->fraction) ? Kind::kHours : Kind::kFraction) << text;
    EXPECT_TRUE(longer.isPlain()) << text;
  }
}

}  // namespace
}  // namespace zelvorn

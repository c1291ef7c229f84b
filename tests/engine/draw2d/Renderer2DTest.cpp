// 2D recording and debug lines without a device: command layout, the buffer
// limit, rectangle corners, shape line counts and the line cap.

#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgLineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Engine;

namespace
{
// A copy of one recorded command: its header, its fixed payload and the trailing string bytes.
struct SRecorded
{
    S2DCommandHeader header;
    std::vector<uint8_t> payload;
    std::string text;
};

std::vector<SRecorded> Commands(const C2DRenderer& r)
{
    std::vector<SRecorded> out;
    r.GetBuffer(0).ForEach(
        [&](const S2DCommandHeader& h, const uint8_t* payload, const uint8_t* tail, uint32_t n) {
            // The payload length is header.size, and n is the length of the trailing text.
            out.push_back({h, std::vector<uint8_t>(payload, payload + h.size), std::string(tail, tail + n)});
        });
    return out;
}

// memcpy avoids an unaligned read. The payload must hold at least sizeof(T) bytes.
template <typename T> T As(const SRecorded& c)
{
    T value;
    std::memcpy(&value, c.payload.data(), sizeof value);
    return value;
}

TEST(Renderer2D, RecordsEveryCommandWithItsPayload)
{
    // No engine: recording needs no device, only Init for the buffer.
    C2DRenderer r(nullptr);
    ASSERT_TRUE(r.Init());
    SColor red = MakeColor(1, 0, 0, 1);
    r.AddLine({1, 2}, {3, 4}, red);
    r.AddRect({10, 20}, {30, 60}, red);
    r.AddRectBlendRotated({5, 5}, {2, 2}, 45, MakeColor(0, 0, 1, 0.5f), 1, 1);
    r.AddTexturedRect({0, 0}, {8, 8}, -1, red, true, 4, 5);
    r.AddText(ALIGN_CENTER, {50, 60}, "Hello", -1, red);
    const uint16_t wide[] = {0x141, 'a', 0};
    r.AddWideTextEx(ALIGN_TOP_RIGHT, {1, 1}, {2, 3}, 90, wide, -1, red, true, MakeColor(0, 0, 0, 1), {1, 1});
    SViewport viewport;
    viewport.width = 100;
    r.PushViewport2D(viewport);
    r.PopViewport2D();

    std::vector<SRecorded> c = Commands(r);
    ASSERT_EQ(c.size(), 8u);
    // The command type order follows the calls above. The rotated blend rect is type 4 and the
    // textured rect type 2.
    const uint32_t types[] = {0, 1, 4, 2, 3, 5, 6, 7};
    const uint16_t sizes[] = {20, 32, 32, 36, 52, 52, 24, 0};
    for (size_t i = 0; i < c.size(); ++i)
    {
        EXPECT_EQ(c[i].header.type, types[i]) << i;
        EXPECT_EQ(c[i].header.size, sizes[i]) << i;
    }
    // Red (1,0,0,1) packs as 0xff0000ff: alpha in the top byte, red in the bottom.
    EXPECT_EQ(As<S2DLine>(c[0]).color, 0xff0000ffu);
    S2DRect rect = As<S2DRect>(c[1]);
    // Corners (10,20) and (30,60) are stored as centre (20,40) and size (20,40).
    EXPECT_FLOAT_EQ(rect.center[0], 20);
    EXPECT_FLOAT_EQ(rect.center[1], 40);
    EXPECT_FLOAT_EQ(rect.size[0], 20);
    EXPECT_FLOAT_EQ(rect.size[1], 40);
    EXPECT_EQ(rect.blendSource, 4u);
    EXPECT_EQ(rect.blendDestination, 5u);
    // Alpha 0.5 becomes 0x80 and blue fills the third byte.
    EXPECT_EQ(As<S2DRect>(c[2]).color, 0x80ff0000u);
    EXPECT_EQ(c[3].header.flag, 1); // flip
    S2DText text = As<S2DText>(c[4]);
    EXPECT_EQ(text.alignment, ALIGN_CENTER);
    EXPECT_EQ(text.count, 5u);
    EXPECT_FLOAT_EQ(text.scale[0], 1);
    EXPECT_EQ(text.shadow, 0);
    EXPECT_EQ(text.shadowColor, 0u);
    EXPECT_EQ(c[4].text, "Hello");
    S2DText wideText = As<S2DText>(c[5]);
    EXPECT_EQ(wideText.count, 2u);
    EXPECT_EQ(wideText.shadow, 1);
    // The two UTF-16 units take 4 bytes, low byte first, so 0x141 starts with 0x41.
    EXPECT_EQ(c[5].text.size(), 4u);
    EXPECT_EQ(uint8_t(c[5].text[0]), 0x41);
    EXPECT_EQ(As<S2DViewport>(c[6]).width, 100);
    // Text is padded to 4 bytes: 8 + 52 + 8 for "Hello".
    uint32_t expected = 28 + 40 + 40 + 44 + 68 + 64 + 32 + 8;
    EXPECT_EQ(r.GetBuffer(0).GetUsed(), expected);
    r.Reset(0);
    EXPECT_EQ(r.GetBuffer(0).GetUsed(), 0u);
}

TEST(Renderer2D, AFullBufferDropsCommands)
{
    C2DRenderer r(nullptr);
    ASSERT_TRUE(r.Init());
    for (int i = 0; i < 1000; ++i)
        r.AddText(ALIGN_TOP_LEFT, {0, 0}, "", -1, MakeColor(1, 1, 1, 1));
    // Each empty text takes 8 + 52 = 60 bytes. 546 of them use 32760 bytes, leaving the 8 noted
    // below.
    EXPECT_EQ(r.GetBuffer(0).GetCommandCount(), 546u);
    EXPECT_EQ(r.GetBuffer(0).GetUsed(), 546u * 60);
    // 8 bytes remain: even a payload-free command (8 bytes) needs strictly less.
    r.PopViewport2D();
    EXPECT_EQ(r.GetBuffer(0).GetCommandCount(), 546u);
    r.Reset(0);
    // After Reset the whole buffer is free, so the payload-free pop fits.
    r.PopViewport2D();
    EXPECT_EQ(r.GetBuffer(0).GetCommandCount(), 1u);
    // A string longer than the buffer is dropped, not truncated.
    std::string huge(40000, 'x');
    // 40000 bytes cannot fit, so the command is dropped and the count stays at 1.
    r.AddText(ALIGN_TOP_LEFT, {0, 0}, huge.c_str(), -1, MakeColor(1, 1, 1, 1));
    EXPECT_EQ(r.GetBuffer(0).GetCommandCount(), 1u);
}

TEST(Renderer2D, RectangleCornersTurnWithTheAngle)
{
    const float center[2] = {10, 20}, size[2] = {4, 2};
    SVector2 c[4];
    C2DRenderer::RectCorners(center, size, 0, c);
    // Size (4, 2) around (10, 20): c[0] is the corner at centre minus half-size, and c[2] is the
    // opposite one.
    EXPECT_FLOAT_EQ(c[0].x, 8);
    EXPECT_FLOAT_EQ(c[0].y, 19);
    EXPECT_FLOAT_EQ(c[2].x, 12);
    EXPECT_FLOAT_EQ(c[2].y, 21);
    C2DRenderer::RectCorners(center, size, 90, c);
    // The top-left corner swings to the right: x + h/2, y - w/2.
    EXPECT_NEAR(c[0].x, 11, 1e-5);
    EXPECT_NEAR(c[0].y, 18, 1e-5);
}

TEST(DbgLines, ShapesAreMadeOfTheRightLines)
{
    CDbgLineRenderer lines(nullptr);
    ASSERT_TRUE(lines.Init());
    const SColor white = MakeColor(1, 1, 1, 1);
    const struct
    {
        const char* shape;
        uint32_t lineCount;
        void (*draw)(CDbgLineRenderer&, const SColor&);
    } cases[] = {
        {"circle", 12, [](CDbgLineRenderer& l, const SColor& c) { l.AddCircle(STransform(), 2, c); }},
        {"sphere", 36, [](CDbgLineRenderer& l, const SColor& c) { l.AddSphere(V3(0, 0, 0), 1, c); }},
        {"box", 12, [](CDbgLineRenderer& l, const SColor& c) { l.AddAABox(V3(0, 0, 0), V3(1, 2, 3), c); }},
        {"oriented box", 12,
         [](CDbgLineRenderer& l, const SColor& c)
         { l.AddOrientedBox(V3(0, 0, 0), V3(1, 1, 1), SQuat(), c); }},
        {"axes", 3, [](CDbgLineRenderer& l, const SColor&) { l.AddAxes(V3(0, 0, 0), V3(1, 1, 1), SQuat()); }},
        {"arrow", 4, [](CDbgLineRenderer& l, const SColor& c) { l.AddArrowY(SMatrix::Identity(), c); }},
    };
    for (const auto& c : cases)
    {
        lines.Reset(0);
        c.draw(lines, white);
        EXPECT_EQ(lines.GetLineCount(), c.lineCount) << c.shape;
    }
    // The circle starts at local +Z scaled by the radius, whatever the scale was.
    lines.Reset(0);
    STransform t;
    t.position = V3(5, 0, 0);
    t.scale = V3(9, 9, 9);
    lines.AddCircle(t, 2, white);
    EXPECT_NEAR(lines.GetLines()[0].from.x, 5, 1e-5);
    EXPECT_NEAR(lines.GetLines()[0].from.z, 2, 1e-5);
    // The circle starts at z = radius 2, ignoring the transform's scale of 9. The next point, 30
    // degrees on, has x offset 2 x sin 30 = 1.
    EXPECT_NEAR(lines.GetLines()[0].to.x, 5 + 2 * 0.5f, 1e-5); // 30 degrees on
    // Box edges are each one unit vector long in one axis.
    lines.Reset(0);
    lines.AddAABox(V3(0, 0, 0), V3(1, 2, 3), white);
    float total = 0;
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i)
        total += Length(lines.GetLines()[i].to - lines.GetLines()[i].from);
    // Each axis has 4 parallel edges, so 4 x (1 + 2 + 3) = 24.
    EXPECT_FLOAT_EQ(total, 4 * (1 + 2 + 3));
    // The arrow tip and its head.
    lines.Reset(0);
    lines.AddArrowX(SMatrix::Identity(), white);
    EXPECT_FLOAT_EQ(lines.GetLines()[1].to.x, 0.8f);
    EXPECT_FLOAT_EQ(lines.GetLines()[1].to.z, -0.2f);
}

TEST(DbgLines, TheLineAfterTheCapIsDropped)
{
    CDbgLineRenderer lines(nullptr);
    ASSERT_TRUE(lines.Init());
    for (uint32_t i = 0; i < CDbgLineRenderer::kMaxLines + 1; ++i)
        lines.AddLine(V3(float(i), 0, 0), V3(0, 0, 0), MakeColor(1, 1, 1, 1));
    // kMaxLines is 16384, and the extra line is the one refused.
    EXPECT_EQ(lines.GetLineCount(), 16384u);
    // The last stored line is the 16384th one added, so the extra line did not overwrite it.
    EXPECT_EQ(lines.GetLines()[16383].from.x, 16383.0f);
    lines.Reset(0);
    EXPECT_EQ(lines.GetLineCount(), 0u);
}
} // namespace

#include "cards/image/image_geometry.h"
#include "cards/shell/resize_handles.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

ImageData picture(double w, double h, int rotation = 0, bool flipH = false, bool flipV = false)
{
    ImageData d;
    d.assetId = QStringLiteral("a");
    d.naturalWidth = w;
    d.naturalHeight = h;
    if (rotation)
        d.rotation = rotation;
    if (flipH)
        d.flipH = true;
    if (flipV)
        d.flipV = true;
    return d;
}

void expectNear(const QPointF& a, const QPointF& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
}

void expectNear(const QRectF& a, const QRectF& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
    EXPECT_NEAR(a.width(), b.width(), 1e-9);
    EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

} // namespace

TEST(ImageGeometry, FlipTogglesWhatTheUserSees)
{
    struct Case {
        int rotation;
        FlipDirection direction;
        FlipFieldName field;
    } cases[] = {
        {0, FlipDirection::horizontal, FlipFieldName::flipH},
        {0, FlipDirection::vertical, FlipFieldName::flipV},
        {90, FlipDirection::horizontal, FlipFieldName::flipV},
        {90, FlipDirection::vertical, FlipFieldName::flipH},
        {180, FlipDirection::horizontal, FlipFieldName::flipH},
        {270, FlipDirection::horizontal, FlipFieldName::flipV},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flipField(picture(10, 10, c.rotation), c.direction), c.field) << c.rotation;
    EXPECT_EQ(addRotation(270, 90), 0);
    EXPECT_EQ(addRotation(0, -90), 270);
}

TEST(ImageGeometry, PointsMapToTheShownFrameAndBack)
{
    // A quarter turn clockwise takes the top-left corner to the top-right one.
    expectNear(mapPoint(picture(4, 2, 90), {0, 0}, MapDirection::toShown), {1, 0});
    expectNear(mapPoint(picture(4, 2, 90), {0.25, 0.5}, MapDirection::toShown), {0.5, 0.25});
    expectNear(mapPoint(picture(4, 2, 0, true), {0.25, 0.5}, MapDirection::toShown), {0.75, 0.5});
    for (int rotation : {0, 90, 180, 270})
        for (bool fh : {false, true})
            for (bool fv : {false, true}) {
                const ImageData d = picture(4, 2, rotation, fh, fv);
                const QPointF p(0.2, 0.7);
                expectNear(mapPoint(d, mapPoint(d, p, MapDirection::toShown), MapDirection::toNatural), p);
                ImageData cropped = d;
                cropped.crop = Crop{0.1, 0.2, 0.5, 0.6};
                const Crop back = naturalCrop(cropped, shownCrop(cropped));
                EXPECT_NEAR(back.x, 0.1, 1e-9);
                EXPECT_NEAR(back.y, 0.2, 1e-9);
                EXPECT_NEAR(back.width, 0.5, 1e-9);
                EXPECT_NEAR(back.height, 0.6, 1e-9);
            }
    // Clamped to the picture.
    const Crop clamped = naturalCrop(picture(4, 2), QRectF(-0.2, 0.5, 0.5, 0.8));
    EXPECT_EQ(clamped, (Crop{0, 0.5, 0.3, 0.5}));
}

TEST(ImageGeometry, LayoutCoversOrContainsTheTurnedPicture)
{
    // 400 x 200 into 100 x 100.
    PictureLayout cover = layoutPicture(picture(400, 200), 100, 100, PictureFit::cover);
    EXPECT_DOUBLE_EQ(cover.scale, 0.5);
    expectNear(cover.stage, QRectF(-50, 0, 200, 100));
    PictureLayout contain = layoutPicture(picture(400, 200), 100, 100, PictureFit::contain);
    expectNear(contain.stage, QRectF(0, 25, 100, 50));
    // Turned a quarter, the stage stands upright over the box centre.
    PictureLayout turned = layoutPicture(picture(400, 200, 90), 100, 100, PictureFit::contain);
    expectNear(turned.stageTransform().mapRect(QRectF(QPointF(0, 0), turned.stage.size())),
               QRectF(25, 0, 50, 100));
    // The kept part fills the stage: the crop's corner sits on the stage's corner.
    ImageData cropped = picture(400, 200);
    cropped.crop = Crop{0.5, 0, 0.5, 1};
    PictureLayout c = layoutPicture(cropped, 100, 100, PictureFit::cover);
    expectNear(c.stage, QRectF(0, 0, 100, 100));
    expectNear(c.picture, QRectF(-100, 0, 200, 100));
    EXPECT_DOUBLE_EQ(imageAspect(picture(0, 200)), 1.6);
}

TEST(ImageGeometry, ColumnHeightFollowsTheShownProportions)
{
    EXPECT_EQ(imageHeightInColumn(nullptr, 276), 140);
    ImageData empty;
    EXPECT_EQ(imageHeightInColumn(&empty, 276), 140);
    const ImageData zeroWide = picture(0, 100), wide = picture(400, 200), turned = picture(400, 200, 90);
    EXPECT_EQ(imageHeightInColumn(&zeroWide, 276), 140);
    EXPECT_EQ(imageHeightInColumn(&wide, 276), 138);
    EXPECT_EQ(imageHeightInColumn(&turned, 276), 552);
    ImageData cropped = picture(400, 200);
    cropped.crop = Crop{0, 0, 0.25, 1}; // 100 x 200 kept
    EXPECT_EQ(imageHeightInColumn(&cropped, 101), 202);
}

TEST(ImageGeometry, CropGripsStopShortOfTheOppositeEdge)
{
    const QSizeF pictureSize(300, 200);
    const QRectF start(50, 40, 100, 80);
    // The left grip dragged far past the right edge stops 16 short of it.
    EXPECT_EQ(dragCropRect(start, CropGrip::w, {500, 0}, pictureSize), QRectF(134, 40, 16, 80));
    // ... or at the picture's size when that is smaller.
    EXPECT_EQ(dragCropRect(QRectF(0, 0, 10, 10), CropGrip::e, {-50, 0}, QSizeF(10, 10)),
              QRectF(0, 0, 10, 10));
    // Grips and moves stay inside the picture.
    EXPECT_EQ(dragCropRect(start, CropGrip::nw, {-100, -100}, pictureSize), QRectF(0, 0, 150, 120));
    EXPECT_EQ(dragCropRect(start, CropGrip::se, {500, 500}, pictureSize), QRectF(50, 40, 250, 160));
    EXPECT_EQ(dragCropRect(start, CropGrip::move, {500, -500}, pictureSize), QRectF(200, 0, 100, 80));
    EXPECT_EQ(dragCropRect(start, CropGrip::n, {0, 10}, pictureSize), QRectF(50, 50, 100, 70));
}

TEST(ImageGeometry, CropFrameOpensOnWhatTheCardShows)
{
    ImageData d = picture(400, 200);
    d.crop = Crop{0.25, 0.5, 0.5, 0.5}; // 200 x 100 kept, shown on a 100 x 50 card
    const CropFrame frame = cropFrame(d, QSizeF(100, 50));
    EXPECT_EQ(frame.picture, QSizeF(200, 100));
    EXPECT_EQ(frame.offset, QPointF(-50, -50));
}

TEST(ImageGeometry, AspectResizeKeepsProportionsAndMinimum)
{
    using E = ResizeHandles::Edge;
    // A side handle: the other side follows.
    EXPECT_EQ(aspectResizeBox(QRectF(10, 10, 200, 50), E::Right, 2, 48, 24), QRectF(10, 10, 200, 100));
    EXPECT_EQ(aspectResizeBox(QRectF(10, 10, 100, 80), E::Bottom, 2, 48, 24), QRectF(10, 10, 160, 80));
    // A top-left corner keeps the bottom-right corner in place; the larger change leads.
    EXPECT_EQ(aspectResizeBox(QRectF(0, 40, 160, 60), E::Left | E::Top, 2, 48, 24), QRectF(0, 20, 160, 80));
    // Never below 48 x 24.
    EXPECT_EQ(aspectResizeBox(QRectF(0, 0, 10, 5), E::Right | E::Bottom, 2, 48, 24), QRectF(0, 0, 48, 24));
    EXPECT_EQ(aspectResizeBox(QRectF(0, 0, 10, 5), E::Right | E::Bottom, 4, 48, 24), QRectF(0, 0, 96, 24));
}

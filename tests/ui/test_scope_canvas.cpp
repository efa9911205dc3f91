#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <stdexcept>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "plot_canvas.h"
#include "scope_canvas.h"

namespace {

// Word k of record s of block b: the time stamp counts records; other words climb steadily, so that
// traces stay smooth and the bits of the upper half-word toggle every few hundred records or more.
QByteArray smooth_block(int raw_fields, int block) {
    return make_block(raw_fields, [block](int s, int k) {
        const qint32 t = block * PlotData::SEGMENT_LENGTH + s;
        return k == 0 ? t : (t << 8) + k * 1000;
    });
}

bool is_cleared(const QVector<QPointF>& points) {
    return points.size() == 1 && std::isnan(points[0].x()) && std::isnan(points[0].y());
}

}  // namespace

class ScopeCanvasTest : public ::testing::Test {
protected:
    // Parses blocks first..first+count-1 of the synthetic stream.
    void feed(int first, int count) {
        for (int b = first; b < first + count; ++b)
            session.parse_new_block(smooth_block(session.num_fields_raw(), b));
    }

    Series published(const QString& name) {
        return session.published_series(session.parse_field_name(name));
    }

    // The trace must show `series` times `coef` over x values from 0 to `time` in equal steps.
    void expect_frame(int channel, const Series& series, double coef, double time) {
        const QVector<QPointF> points = scope.trace_points(channel);
        ASSERT_EQ(points.size(), series.size());
        ASSERT_GT(points.size(), 1);
        EXPECT_DOUBLE_EQ(points.first().x(), 0.0);
        EXPECT_DOUBLE_EQ(points.last().x(), time);
        const double step = time / (points.size() - 1);
        for (int k = 0; k < points.size(); k += 997) {
            EXPECT_NEAR(points[k].x(), k * step, 1e-12);
            EXPECT_DOUBLE_EQ(points[k].y(), series[k] * coef) << k;
        }
    }

    AcquisitionSession session{0.5, true};
    ScopeCanvas scope{session, 8, 1};
};

TEST_F(ScopeCanvasTest, StartsWithUnboundChannelsAndTenThousandXValues) {
    ASSERT_EQ(scope.data_x().size(), 10000);
    EXPECT_DOUBLE_EQ(scope.data_x().first(), 0.0);
    EXPECT_DOUBLE_EQ(scope.data_x().last(), 0.5);
    EXPECT_NEAR(scope.data_x()[1], 0.5 / 9999, 1e-15);
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(scope.channel_bind(ch), -1);
        EXPECT_EQ(scope.multiply_coef(ch), 1.0);
    }
    // One trace per channel, and no more.
    EXPECT_NO_THROW(scope.trace(7));
    EXPECT_THROW(scope.trace(8), std::out_of_range);
}

TEST_F(ScopeCanvasTest, BindingShowingAndMultiplierFollowTheChannelState) {
    feed(0, 5);
    const Series position = published("Позиция / Ось 1");
    ASSERT_EQ(position.size(), 10000);

    // Showing an unbound channel draws nothing.
    scope.show_plot(0);
    EXPECT_TRUE(scope.trace_visible(0));
    EXPECT_EQ(scope.trace_points(0).size(), 10000);  // still the zero line of construction
    scope.hide_plot(0);
    EXPECT_TRUE(is_cleared(scope.trace_points(0)));

    // Bound while off: stored, nothing drawn; switching on draws the published frame.
    scope.register_plot(0, "Позиция / Ось 1", false);
    EXPECT_EQ(scope.channel_bind(0), session.parse_field_name("Позиция / Ось 1"));
    EXPECT_TRUE(is_cleared(scope.trace_points(0)));
    scope.register_multiply_coef(0, 0.01);
    EXPECT_TRUE(is_cleared(scope.trace_points(0)));
    scope.show_plot(0);
    expect_frame(0, position, 0.01, 0.5);

    // A multiplier of a shown channel applies at once.
    scope.register_multiply_coef(0, 100);
    expect_frame(0, position, 100, 0.5);

    // Bound while on: drawn at once.
    scope.show_plot(1);
    scope.register_plot(1, "DOUT 3", true);
    scope.register_multiply_coef(1, 0.00001);
    const QVector<QPointF> bits = scope.trace_points(1);
    ASSERT_EQ(bits.size(), 10000);
    expect_frame(1, published("DOUT 3"), 0.00001, 0.5);
    QSet<double> values;
    for (const QPointF& p : bits) values.insert(p.y());
    EXPECT_EQ(values, QSet<double>({0.0, 0.00001}));

    EXPECT_THROW(scope.register_plot(2, "no such field", true), std::exception);
    EXPECT_EQ(scope.channel_bind(2), -1);
}

TEST_F(ScopeCanvasTest, RefreshTakesEachPublishedFrameOnceAndOnlyWithAutoRedraw) {
    scope.show_plot(3);
    scope.register_plot(3, "Метка времени", true);
    feed(0, 5);
    scope.update_canvas();
    expect_frame(3, published("Метка времени"), 1, 0.5);
    EXPECT_FALSE(session.frame_ready());

    // The time stamp counts records: the frame of blocks 5..9 starts at record 10000.
    scope.set_auto_redraw(false);
    feed(5, 5);
    scope.update_canvas();
    EXPECT_DOUBLE_EQ(scope.trace_points(3).first().y(), 0.0);

    scope.set_auto_redraw(true);
    feed(10, 5);
    scope.update_canvas();
    EXPECT_DOUBLE_EQ(scope.trace_points(3).first().y(), 10.0 * PlotData::SEGMENT_LENGTH);
    EXPECT_DOUBLE_EQ(scope.trace_points(3).last().y(), 15.0 * PlotData::SEGMENT_LENGTH - 1);
    EXPECT_EQ(scope.canvas()->x_range(), std::make_pair(0.0, 0.5));
}

TEST_F(ScopeCanvasTest, DisplayTimeChangesXValuesAndOldFramesAreNotDrawn) {
    scope.show_plot(0);
    scope.register_plot(0, "Метка времени", true);
    feed(0, 5);
    scope.update_canvas();

    scope.change_time_to_show(0.3);
    ASSERT_EQ(scope.data_x().size(), 6000);
    EXPECT_DOUBLE_EQ(scope.data_x().last(), 0.3);
    // A series of the old length is never drawn against the new x values.
    scope.update_data(0, Series(10000, 7));
    EXPECT_EQ(scope.trace_points(0).size(), 10000);
    EXPECT_NE(scope.trace_points(0)[0].y(), 7.0);

    feed(5, 3);
    scope.update_canvas();
    expect_frame(0, published("Метка времени"), 1, 0.3);
    EXPECT_EQ(scope.canvas()->x_range(), std::make_pair(0.0, 0.3));
}

TEST_F(ScopeCanvasTest, DisplayTimeBelowHalfABlockDrawsNothingAndDoesNotFail) {
    scope.show_plot(0);
    scope.register_plot(0, "Метка времени", true);
    scope.change_time_to_show(0.01);
    EXPECT_TRUE(scope.data_x().isEmpty());
    feed(0, 3);
    scope.update_canvas();
    scope.register_multiply_coef(0, 10);
    scope.show_plot(0);
    scope.redraw();
    EXPECT_TRUE(scope.trace_points(0).isEmpty());
    EXPECT_TRUE(std::isfinite(scope.canvas()->x_range().first) &&
                std::isfinite(scope.canvas()->x_range().second));
    EXPECT_FALSE(session.frame_ready());
}

TEST_F(ScopeCanvasTest, LoweringTheChannelCountResetsTheChannelsAbove) {
    feed(0, 5);
    for (int ch = 0; ch < 8; ++ch) {
        scope.show_plot(ch);
        scope.register_plot(ch, "Позиция / Ось 2", true);
        scope.register_multiply_coef(ch, 10);
    }
    scope.change_ch_num(8);
    EXPECT_EQ(scope.channel_bind(7), session.parse_field_name("Позиция / Ось 2"));

    scope.change_ch_num(1);
    expect_frame(0, published("Позиция / Ось 2"), 10, 0.5);
    EXPECT_TRUE(scope.trace_visible(0));
    for (int ch = 1; ch < 8; ++ch) {
        EXPECT_EQ(scope.channel_bind(ch), -1);
        EXPECT_EQ(scope.multiply_coef(ch), 1.0);
        EXPECT_FALSE(scope.trace_visible(ch));
        EXPECT_TRUE(is_cleared(scope.trace_points(ch)));
    }
}

/*
 * Turns the poem pane's size and modes into layout choices through stateless functions, and builds
 * the dark controls' palette from the theme. The text overload of readerMinHeight counts lines
 * with WritingStats only outside writer mode, then hands the count to the int overload.
 */
#include "editor/PoemDetailLayout.h"

#include "app/AppTheme.h"
#include "editor/WritingStats.h"

#include <algorithm>

namespace PoemDetailLayout {

Sizes sizesFor(int width, int height, bool writerMode)
{
    Sizes sizes;
    const bool narrow = width < 700;
    const bool shortPane = height < 700;
    // Writer mode picks its header by width alone: width 1000 gives writerCompact in writer mode
    // (below 1120) but full outside it (not below 940).
    if (writerMode)
        sizes.header = width < 1120 ? DetailHeaderBar::Kind::writerCompact : DetailHeaderBar::Kind::writer;
    else if (narrow)
        sizes.header = DetailHeaderBar::Kind::minimal;
    else if (width < 940)
        sizes.header = DetailHeaderBar::Kind::compact;
    else
        sizes.header = DetailHeaderBar::Kind::full;
    sizes.compactMeta = narrow || shortPane;
    sizes.spacing = shortPane ? 8 : 14;
    sizes.maxWidth = writerMode ? 1500 : 1180;
    // A narrow pane takes 12 even in writer mode.
    sizes.paddingX = narrow ? 12 : (writerMode ? 36 : 24);
    sizes.paddingTop = shortPane ? 10 : (writerMode ? 48 : 18);
    sizes.paddingBottom = shortPane ? 10 : 18;
    return sizes;
}

Toolbar toolbarFor(double width, bool writerMode, bool toolsHidden)
{
    if (writerMode) {
        if (toolsHidden)
            return Toolbar::none;
        return width < 700 ? Toolbar::minimal : Toolbar::compact;
    }
    if (width < 700)
        return Toolbar::minimal;
    return width < 1100 ? Toolbar::compact : Toolbar::full;
}

double notesWidth(double width)
{
    // Width 1000 gives 240; 800 gives 192, raised to 210; 1200 gives 288, cut to 260.
    return std::clamp(width * 0.24, 210.0, 260.0);
}

double readerMinHeight(bool writerMode, const QString& text)
{
    // Writer mode skips the count, as the int overload returns 1220 there whatever the lines.
    return readerMinHeight(writerMode, writerMode ? 0 : WritingStats(text).lines);
}

double readerMinHeight(bool writerMode, int lines)
{
    if (writerMode)
        return 1220;
    const double estimate = std::max(lines, 8) * 24.0 + 118;
    // The result always lies between 860 and 900: 10 lines give 358, raised to 860; 40 lines give
    // 1078, cut to 900.
    return std::max(std::min(estimate, 900.0), 860.0);
}

QPalette libraryControlPalette(QPalette p)
{
    p.setColor(QPalette::Window, AppTheme::libraryCard());
    p.setColor(QPalette::WindowText, AppTheme::libraryText());
    p.setColor(QPalette::Base, AppTheme::libraryBlack());
    p.setColor(QPalette::AlternateBase, AppTheme::libraryCard());
    p.setColor(QPalette::Text, AppTheme::libraryText());
    p.setColor(QPalette::PlaceholderText, AppTheme::libraryMutedText());
    p.setColor(QPalette::Button, AppTheme::libraryCard());
    p.setColor(QPalette::ButtonText, AppTheme::libraryText());
    p.setColor(QPalette::Highlight, AppTheme::accent());
    p.setColor(QPalette::HighlightedText, AppTheme::libraryBlack());
    p.setColor(QPalette::Light, AppTheme::libraryBorder().lighter(130));
    p.setColor(QPalette::Midlight, AppTheme::libraryBorder());
    p.setColor(QPalette::Mid, AppTheme::libraryBorder());
    p.setColor(QPalette::Dark, AppTheme::libraryBorder().darker(160));
    p.setColor(QPalette::Shadow, AppTheme::libraryBlack());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, AppTheme::libraryMutedText());
    return p;
}

} // namespace PoemDetailLayout

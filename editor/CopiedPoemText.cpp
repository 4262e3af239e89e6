#include "editor/CopiedPoemText.h"

#include "platform/WorkerPool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThreadPool>

#include <condition_variable>
#include <exception>

namespace {

const QString htmlType = QStringLiteral("text/html");
const QString plainType = QStringLiteral("text/plain");

// Other programs get the words alone: pictures have no plain-text form.
QString wordsOf(const QTextDocumentFragment& fragment)
{
    QString text = fragment.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace

// A stretch made later, with its HTML and plain text, once, by the first thread that needs it;
// the others wait for it. Its maker makes all three: the fragment's document makes its root
// frame, a child object, when it is first read as a whole (toHtml() does), and a child is made
// only on the thread of the document, the one that made it.
struct CopiedPoemText::Stretch {
    std::mutex mutex;
    std::condition_variable ready;
    Maker make;
    bool claimed = false;
    bool made = false;
    std::optional<QTextDocumentFragment> fragment;
    QString html;
    QString plain;

    // False when it was given up half-way (`cancelled`): the next thread to need it makes it.
    bool takeMade(const std::function<bool()>& cancelled)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return made || !claimed; });
        if (made)
            return true;
        claimed = true;
        const Maker maker = std::exchange(make, nullptr);
        lock.unlock();
        std::optional<QTextDocumentFragment> madeFragment;
        QString madeHtml;
        QString madePlain;
        try {
            madeFragment = maker(cancelled);
            if (madeFragment) {
                madeHtml = madeFragment->toHtml();
                madePlain = wordsOf(*madeFragment);
            }
        } catch (const std::exception&) {
            madeFragment.reset();
            madeHtml.clear();
            madePlain.clear();
        }
        lock.lock();
        if (!madeFragment && cancelled()) {
            claimed = false;
            make = maker;
            ready.notify_all();
            return false;
        }
        fragment = std::move(madeFragment);
        html = std::move(madeHtml);
        plain = std::move(madePlain);
        made = true;
        ready.notify_all();
        return true;
    }
};

CopiedPoemText::CopiedPoemText(const QTextDocumentFragment& fragment)
    : m_fragment(fragment)
{
    setHtml(fragment.toHtml());
    const QString text = fragment.toPlainText();
    m_paragraphs = int(text.count(QLatin1Char('\n'))) + 1;
    setText(wordsOf(fragment));
}

CopiedPoemText::CopiedPoemText(std::shared_ptr<Stretch> stretch, std::shared_ptr<void> interest, int paragraphs)
    : m_paragraphs(paragraphs)
    , m_stretch(std::move(stretch))
    , m_interest(std::move(interest))
{
}

std::unique_ptr<CopiedPoemText> CopiedPoemText::later(Maker make, int paragraphs)
{
    auto stretch = std::make_shared<Stretch>();
    stretch->make = std::move(make);
    std::unique_ptr<CopiedPoemText> copy(new CopiedPoemText(std::move(stretch), std::make_shared<char>(), paragraphs));
    copy->prepareWhenOnClipboard();
    return copy;
}

std::unique_ptr<CopiedPoemText> CopiedPoemText::sameCopy() const
{
    if (!m_stretch) {
        auto copy = std::make_unique<CopiedPoemText>(m_fragment);
        copy->m_reading = m_reading;
        return copy;
    }
    std::unique_ptr<CopiedPoemText> copy(new CopiedPoemText(m_stretch, m_interest, m_paragraphs));
    copy->m_reading = m_reading;
    return copy;
}

void CopiedPoemText::prepareWhenOnClipboard()
{
    // Put on the clipboard (a copy or a cut), it is made at once: a paste comes soon. So is the
    // X11 selection, which another program may ask for at any moment (a middle click): made
    // then, it would be made on the window's thread. A selection that follows it lets it go,
    // and its job stops.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard && mode != QClipboard::Selection)
            return;
        disconnect(clipboard, &QClipboard::changed, this, nullptr);
        if (clipboard->mimeData(mode) == this)
            prepareAside();
    });
}

bool CopiedPoemText::isMade() const
{
    if (!m_stretch)
        return true;
    const std::lock_guard<std::mutex> lock(m_stretch->mutex);
    return m_stretch->made;
}

void CopiedPoemText::prepareAside() const
{
    if (!m_stretch)
        return;
    quill::clipboardPool()->start([stretch = m_stretch, interest = std::weak_ptr<void>(m_interest)] {
        stretch->takeMade([interest] { return interest.expired(); });
    });
}

QTextDocumentFragment CopiedPoemText::fragment() const
{
    if (!m_stretch)
        return m_fragment;
    m_stretch->takeMade([] { return false; });
    const std::lock_guard<std::mutex> lock(m_stretch->mutex);
    return m_stretch->fragment.value_or(QTextDocumentFragment());
}

std::mutex& CopiedPoemText::readingTurn() const
{
    return *m_reading;
}

const CopiedPoemText* CopiedPoemText::of(const QMimeData* data)
{
    return qobject_cast<const CopiedPoemText*>(data);
}

QStringList CopiedPoemText::formats() const
{
    if (!m_stretch)
        return QMimeData::formats();
    QStringList all{htmlType, plainType};
    for (const QString& format : QMimeData::formats()) {
        if (!all.contains(format))
            all.append(format);
    }
    return all;
}

QVariant CopiedPoemText::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!m_stretch || (mimeType != htmlType && mimeType != plainType))
        return QMimeData::retrieveData(mimeType, type);
    m_stretch->takeMade([] { return false; });
    const std::lock_guard<std::mutex> lock(m_stretch->mutex);
    return mimeType == htmlType ? m_stretch->html : m_stretch->plain;
}

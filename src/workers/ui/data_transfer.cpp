#include "workers/ui/data_transfer.h"

#include "app/ui/components.h"
#include "calendar/calendar.h"
#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "report/timesheet.h"
#include "state/store.h"
#include "workers/settings_data.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <exception>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

QString persistNote(const EventLog& log)
{
    if (!log.persistError())
        return {};
    return QStringLiteral(" The log could not be saved on this device: %1").arg(qstr(*log.persistError()));
}

} // namespace

namespace {

// Writes through a temporary file renamed into place once complete; the
// failure message, or none.
std::optional<DataMessage> saveText(const QString& path, const std::string& text)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return DataMessage{QStringLiteral("Could not export to %1: %2").arg(name, file.errorString()), true};
    const qint64 written = file.write(text.data(), qint64(text.size()));
    if (written != qint64(text.size()) || !file.commit())
        return DataMessage{QStringLiteral("Could not export to %1: %2").arg(name, file.errorString()), true};
    return std::nullopt;
}

} // namespace

DataMessage exportLogTo(const EventLog& log, const QString& path)
{
    if (std::optional<DataMessage> failure = saveText(path, log.exportJsonl()))
        return *failure;
    return {qstr(exportedMessage(log.all().size())), false};
}

DataMessage exportTimesheetTo(const FarmState& state, std::string_view month, const QString& path)
{
    const DateKey from = shiftMonth(month, 0);
    const DateKey to = addDays(shiftMonth(month, 1), -1);
    if (std::optional<DataMessage> failure = saveText(path, timesheetCsv(state, from, to)))
        return *failure;
    return {QStringLiteral("Exported the timesheet for %1 to %2.")
                .arg(qstr(timesheetMonthLabel(month)), QFileInfo(path).fileName()),
            false};
}

FileText readLogFile(const QString& path, const std::function<void(qint64, qint64)>& progress)
{
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    const auto failure = [&name](const QString& reason) {
        return FileText{std::nullopt, QStringLiteral("Could not read %1: %2").arg(name, reason)};
    };
    if (info.isDir())
        return failure(QStringLiteral("it is a folder, not a file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString() + QLatin1Char('.'));

    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(qsizetype(std::max<qint64>(size, 0)));
    constexpr qint64 chunk = 1 << 20;
    while (true) {
        const QByteArray part = file.read(chunk);
        if (part.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return failure(file.errorString() + QLatin1Char('.'));
            break;
        }
        bytes.append(part);
        if (progress)
            progress(bytes.size(), size);
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding result is lazy: only its conversion runs the decoder.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return failure(QStringLiteral("it is not UTF-8 text."));
    qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return FileText{std::string(bytes.constData() + from, std::size_t(bytes.size() - from)), {}};
}

DataMessage restoreText(Store& store, const std::string& text, const QString& fileName)
{
    ImportResult result;
    try {
        result = store.log().importJsonl(text);
    } catch (const std::exception& error) {
        // The log takes the accepted events in one step, so a refusal has
        // changed nothing; the history stays as it was.
        return {QStringLiteral("Could not restore the file: %1").arg(QString::fromUtf8(error.what())), true};
    }
    // A CSV or any other file of no events is a wrong pick, not a merge
    // that happened to add nothing.
    if (result.events == 0)
        return {qstr(noEventsMessage(fileName.toStdString())), true};
    store.history().clear();
    const QString note = persistNote(store.log());
    return {qstr(restoreMessage(result.added, result.skipped)) + note, !note.isEmpty()};
}

DataMessage resetAndReseed(Store& store, const Clock& clock)
{
    store.log().reset();
    seedDemoFarm(store.log(), clock);
    store.history().clear();
    const QString note = persistNote(store.log());
    return {QString::fromUtf8(reseededMessage.data(), qsizetype(reseededMessage.size())) + note,
            !note.isEmpty()};
}

Question resetConfirmation()
{
    Question question{QString::fromUtf8(resetQuestion.data(), qsizetype(resetQuestion.size())),
                      QStringLiteral("Reset")};
    question.destructive = true;
    return question;
}

Question emptyFarmConfirmation()
{
    Question question{QString::fromUtf8(emptyFarmQuestion.data(), qsizetype(emptyFarmQuestion.size())),
                      QStringLiteral("Start empty farm")};
    question.destructive = true;
    return question;
}

DataMessage startEmptyFarm(Store& store)
{
    ht::startEmptyFarm(store.log());
    store.history().clear();
    const QString note = persistNote(store.log());
    return {QString::fromUtf8(emptyFarmMessage.data(), qsizetype(emptyFarmMessage.size())) + note,
            !note.isEmpty()};
}

} // namespace ht

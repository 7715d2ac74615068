#pragma once
// A log sink that writes each line, with one line feed, to a file and flushes it.
//
// Threads: any; the sink keeps its own lock, so the file can be opened and closed while other
// threads log.

#include <QFile>
#include <QString>

#include <mutex>

#include <hexrt/log.h>

class QFileSink : public hexrt::log::Sink {
public:
    ~QFileSink() override;

    // Empties or creates the file. A failure is told once on standard output with the path and
    // the reason; the sink then writes nothing.
    bool open(const QString& path);
    void close();
    bool isOpen();

    void output(const hexrt::log::Message& message) override;

private:
    std::mutex mutex;
    QFile file;
};

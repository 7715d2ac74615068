/*
 * Writes log messages to a file, one line each, with a mutex around every use of the file so that
 * threads can log while it is opened or closed.
 */
#include "ui/QFileSink.h"

#include <cstdio>

QFileSink::~QFileSink() {
    close();
}

bool QFileSink::open(const QString& path) {
    std::lock_guard<std::mutex> guard(mutex);
    file.close();
    file.setFileName(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return true;
    }
    // Printed rather than logged: a message sent back to output() from here would wait for the
    // mutex already held.
    std::printf("Cannot open the log file %s: %s\n", path.toLocal8Bit().constData(),
                file.errorString().toLocal8Bit().constData());
    std::fflush(stdout);
    return false;
}

void QFileSink::close() {
    std::lock_guard<std::mutex> guard(mutex);
    file.close();
}

bool QFileSink::isOpen() {
    std::lock_guard<std::mutex> guard(mutex);
    return file.isOpen();
}

void QFileSink::output(const hexrt::log::Message& message) {
    std::lock_guard<std::mutex> guard(mutex);
    // Writing to a closed file would make Qt warn, and the warning would come back here.
    if (!file.isOpen()) {
        return;
    }
    QByteArray line(message.full());
    line += '\n';
    file.write(line);
    // Hands each line to the system at once, so it survives a crash of the program.
    file.flush();
}

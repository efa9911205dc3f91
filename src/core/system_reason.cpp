/*
 * Turns errno values into reason text. english returns the system's description from
 * strerrordesc_np, which does not depend on the locale. russian maps a fixed set of common errors
 * to Russian phrases, with some numbers sharing one phrase. Both fall back to a text that contains
 * the number.
 */
#include "system_reason.h"

#include <cerrno>
#include <cstring>

QString SystemReason::english(int error) {
    // strerrordesc_np returns null for a number it does not know rather than a formatted message,
    // hence the fallback below.
    const char* text = ::strerrordesc_np(error);
    if (text == nullptr) return QStringLiteral("Unknown error %1").arg(error);
    return QString::fromUtf8(text);
}

QString SystemReason::russian(int error) {
    switch (error) {
        case ENOSPC:
            return QStringLiteral("нет места на диске");
        case EDQUOT:
            return QStringLiteral("превышена дисковая квота");
        case EFBIG:
            return QStringLiteral("файл слишком велик");
        // EACCES and EPERM share one phrase, as do the other grouped cases below.
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав доступа");
        case EROFS:
            return QStringLiteral("файловая система только для чтения");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода");
        case ENOENT:
            return QStringLiteral("нет такого файла или папки");
        case ENOTDIR:
            return QStringLiteral("не является папкой");
        case EISDIR:
            return QStringLiteral("является папкой");
        case EEXIST:
            return QStringLiteral("уже существует");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("открыто слишком много файлов");
        case ENOMEM:
            return QStringLiteral("недостаточно памяти");
        case EBUSY:
            return QStringLiteral("устройство или ресурс заняты");
        case ENOTSUP:
            return QStringLiteral("операция не поддерживается");
        case EBADF:
            return QStringLiteral("неверный дескриптор файла");
        // EAGAIN is reported with the same timeout phrase as ETIMEDOUT.
        case EAGAIN:
        case ETIMEDOUT:
            return QStringLiteral("время ожидания истекло");
        case ECONNRESET:
            return QStringLiteral("соединение сброшено");
        case ECONNREFUSED:
            return QStringLiteral("в соединении отказано");
        case ECONNABORTED:
            return QStringLiteral("соединение прервано");
        case ENOTCONN:
            return QStringLiteral("нет соединения");
        case EPIPE:
            return QStringLiteral("канал закрыт");
        case ENETUNREACH:
        case EHOSTUNREACH:
            return QStringLiteral("узел недоступен");
        default:
            // Any number not listed above, for example 75, gives «системная ошибка 75».
            return QStringLiteral("системная ошибка %1").arg(error);
    }
}

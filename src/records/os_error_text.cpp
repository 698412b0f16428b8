/*
 * Turns a file error number into a short code page 737 text by a plain switch. OsErrorWords leaves
 * a number it has no case for empty, and OsErrorCause relies on that to fall back on the number
 * itself.
 */
#include "records/os_error_text.h"

#include "core/cp737.h"
#include "platform/files.h"

namespace vc::records {

std::string OsErrorWords(std::uint16_t error) {
    using namespace platform;
    switch (error) {
        case kErrDiskFull:
            return "ο δίσκος γέμισε"_cp;
        // A short write only suggests a full disk, so the text asks rather than states it.
        case kErrWriteShort:
            return "γράφτηκαν λιγότερα από όσα έπρεπε (ο δίσκος γέμισε;)"_cp;
        case kErrReadShort:
            return "το αρχείο είναι μικρότερο από όσο πρέπει"_cp;
        case kErrFileNotFound:
            return "το αρχείο δεν υπάρχει"_cp;
        case kErrPathNotFound:
            return "ο κατάλογος δεν υπάρχει"_cp;
        case kErrAccessDenied:
            return "δεν επιτρέπεται η πρόσβαση"_cp;
        case kErrSharingViolation:
            return "το χρησιμοποιεί άλλο πρόγραμμα"_cp;
        case kErrLockViolation:
            return "είναι κλειδωμένο από άλλο πρόγραμμα"_cp;
        case kErrWriteProtect:
            return "ο δίσκος δέχεται μόνο ανάγνωση"_cp;
        case kErrFileExists:
        case kErrAlreadyExists:
            return "υπάρχει ήδη"_cp;
        case kErrFilenameTooLong:
            return "η διαδρομή είναι πολύ μεγάλη"_cp;
        case kErrLinkRefused:
            return "είναι σύνδεσμος (symbolic link), που δεν ακολουθείται"_cp;
        case kErrTooManyOpenFiles:
            return "πάρα πολλά ανοικτά αρχεία"_cp;
        default:
            return {};
    }
}

std::string OsErrorCause(std::uint16_t error) {
    std::string words = OsErrorWords(error);
    // The digits can be appended as they are, since code page 737 agrees with ASCII in its lower
    // half.
    return words.empty() ? "σφάλμα "_cp.str() + std::to_string(error) : words;
}

}  // namespace vc::records

/* The interface between the reader and a format plug-in.
 *
 * A format plug-in is a shared library (.so here, .dll on Windows) that turns
 * a file the reader cannot read into a plain-text file it can. The reader
 * finds plug-ins through plugins.ini beside its program:
 *
 *     [插件]
 *     数目=2
 *     1=plugins/libquillory-epub.so
 *     2=plugins/libother.so
 *
 * Each name is relative to the program's folder (an installed reader also
 * looks in its library folder, lib/quillory/); a name that is absolute or
 * climbs out of those folders with ".." is skipped. plugins.ini is UTF-8, or
 * GB18030 when it is not valid UTF-8 (a file written on a Chinese Windows
 * system is GBK).
 *
 * The library exports these four functions with C linkage and default
 * visibility. Text crosses the interface as null-terminated UTF-16
 * (char16_t; wchar_t is 32-bit on Linux and cannot be used).
 *
 *   const char16_t* PluginType(int kind);
 *       The kind of plug-in; u"FileOpen" marks a format plug-in, anything
 *       else is skipped.
 *   const char16_t* UrlPosition(int kind);
 *       u"head": the keyword claims names that begin with it. Any other text:
 *       a tail plug-in, whose keyword claims names that contain it anywhere,
 *       and whose keyword also becomes a pattern of the open dialog's filter
 *       ("*" followed by the keyword, so a tail keyword is an extension such
 *       as u".epub").
 *   const char16_t* UrlKeyWord(int kind);
 *       The keyword. It is compared with a copy of the file's full name whose
 *       letters A-Z are lowered, so a keyword with capital letters never
 *       matches. May be called several times; must return the same text.
 *   const char16_t* ReadExtFile(const char16_t* fileName);
 *       fileName is the full name of the file being opened, as it is on disk.
 *       Returns the full name of a plain-text file holding the converted
 *       content (UTF-8 or UTF-16LE with a byte-order mark, or GB18030), or a
 *       null pointer or empty text when this plug-in does not convert the
 *       file; the next matching plug-in is tried then. A file of a format
 *       some plug-in claims (its extension) that no plug-in converts is
 *       refused as damaged, never shown as raw bytes; a file of no plug-in's
 *       format is read as text. The reader reads the named file and then DELETES
 *       it: return a temporary file of your own, never the file given.
 *
 * One more function is optional:
 *
 *   const char16_t* ReadExtFileError(int kind);
 *       Called after ReadExtFile returned nothing: why the file could not be
 *       converted, as a sentence the reader shows its user (Chinese), or a
 *       null pointer or empty text when there is nothing more to say than
 *       that the file is damaged or not of this format (an encrypted book,
 *       for instance, is worth saying).
 *
 * The reader passes 3 as `kind` to the first three functions and to
 * ReadExtFileError.
 *
 * Ownership: every returned text belongs to the plug-in. It must stay valid
 * until the function has returned to the reader, which copies it at once and
 * never frees it; a static or thread-local buffer is the usual choice.
 *
 * Calls come one at a time from the reader's user-interface thread. The
 * library is loaded for each use (finding the plug-ins at start-up, each
 * file offered) and unloaded afterwards, so it keeps no state between calls.
 * ReadExtFile keeps the reader waiting while it runs.
 *
 * A plug-in runs inside the reader's process: one that crashes (a bad
 * pointer, an uncaught C++ exception, abort()) takes the reader down with it.
 * Never let an exception leave these functions, and treat every input file
 * as hostile: damaged or malicious files must give nothing or partial text,
 * never a crash.
 */
#ifndef QUILLORY_PLUGIN_H
#define QUILLORY_PLUGIN_H

#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32)
#define QUILLORY_PLUGIN_EXPORT __declspec(dllexport)
#else
#define QUILLORY_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

QUILLORY_PLUGIN_EXPORT const char16_t* PluginType(int kind);
QUILLORY_PLUGIN_EXPORT const char16_t* UrlPosition(int kind);
QUILLORY_PLUGIN_EXPORT const char16_t* UrlKeyWord(int kind);
QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFile(const char16_t* fileName);
QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFileError(int kind);

/* The same signatures as pointer types, for the reader's look-ups. */
typedef const char16_t* (*QuilloryPluginTextFn)(int kind);
typedef const char16_t* (*QuilloryPluginReadFn)(const char16_t* fileName);

#ifdef __cplusplus
}
#endif

#endif /* QUILLORY_PLUGIN_H */

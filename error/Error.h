#pragma once
// How a failure is reported, everywhere in the program.
//
// What throws, throws ostra::Error: a message for people and, where there is more to say, a
// detail (the sentence that tells the operator what to mend, or the system's own words). Both are
// UTF-8. Whoever catches shows the message and offers the detail.
//
// What fails without throwing says why in a `problem`: a text for people, empty when nothing went
// wrong. A step returns it in an Outcome (with its value) or a result struct's `problem` field;
// an object that goes on working after a failure (the journal, the archive) keeps its last one
// as problem().
//
// Plain C++, so that the tools that run without Qt throw the same thing; with Qt, QString
// conversions come with it.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace ostra {

class Error : public std::runtime_error
{
public:
    explicit Error(const std::string &message, std::string detail = {})
        : std::runtime_error(message), m_detail(std::move(detail))
    {}
    const std::string &detailUtf8() const { return m_detail; }

#ifdef QT_CORE_LIB
    explicit Error(const QString &message, const QString &detail = {})
        : Error(message.toStdString(), detail.toStdString())
    {}
    QString message() const
    {
        return QString::fromStdString(what());
    }
    QString detail() const
    {
        return QString::fromStdString(m_detail);
    }
#endif

private:
    std::string m_detail;
};

#ifdef QT_CORE_LIB
// A value, or why there is none.
template <typename T> struct Outcome
{
    std::optional<T> value;
    QString problem; // empty when there is a value

    static Outcome failed(QString why) { return Outcome{std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    T &operator*() { return *value; }
};

// A step with no value to give: done, or why not.
template <> struct Outcome<void>
{
    QString problem; // empty when done

    static Outcome failed(QString why) { return Outcome{std::move(why)}; }
    explicit operator bool() const { return problem.isEmpty(); }
};
#endif

} // namespace ostra

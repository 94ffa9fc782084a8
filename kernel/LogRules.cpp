/*
 * Turns rule text into an ordered list in which the last matching rule sets the message types a Qt
 * category lets through. parseRules appends its text behind the two starting rules, so later text
 * overrides earlier text, and removeRedundant then drops rules without effect. For a given
 * category, decidingRule picks the rule and applyLevel turns its level into the category's
 * switches. Failures are added to an error text for the caller to report.
 */
#include "kernel/LogRules.h"

#include "kernel/Product.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstring>

namespace {

// Words match exactly, in lower case, and a failure leaves level untouched. The words for off map
// to fatal, at which applyLevel disables the four types it controls.
bool levelFromWord(const QByteArray& word, int& level)
{
    struct Word {
        const char* text;
        int level;
    };
    static const Word words[] = {
        {"debug", QtDebugMsg}, {"true", QtDebugMsg}, {"info", QtInfoMsg},
        {"warning", QtWarningMsg}, {"critical", QtCriticalMsg},
        {"fatal", QtFatalMsg}, {"false", QtFatalMsg}, {"none", QtFatalMsg}, {"off", QtFatalMsg},
    };
    for (const Word& w : words)
        if (word == w.text) {
            level = w.level;
            return true;
        }
    return false;
}

} // namespace

bool LogRule::parse(const QByteArray& piece, QByteArray& errors)
{
    const auto fail = [&] {
        errors += "Logger ERROR: LogRule::parse() failed on \"" + piece + "\"";
        return false;
    };
    if (piece.count('=') != 1)
        return fail();
    const int eq = piece.indexOf('=');
    QByteArray n = piece.left(eq).trimmed();
    const QByteArray word = piece.mid(eq + 1).trimmed();
    int lvl = 0;
    if (n.isEmpty() || !levelFromWord(word, lvl))
        return fail();
    // A star may stand only at the end. "lib.*" becomes the prefix "lib.", and "*" alone the empty
    // prefix, which matches every category.
    const int stars = n.count('*');
    if (stars > 1 || (stars == 1 && !n.endsWith('*')))
        return fail();
    isPrefix = stars;
    if (stars)
        n.chop(1);
    name = n;
    level = lvl;
    return true;
}

bool LogRule::matches(const char* category) const
{
    if (isPrefix)
        return std::strncmp(category, name.constData(), size_t(name.size())) == 0;
    return name == category;
}

bool LogRule::covers(const LogRule& other) const
{
    if (other.name.size() < name.size())
        return false;
    if (isPrefix)
        return other.name.startsWith(name);
    // An exact rule covers just its own twin, since a prefix rule of the same name also matches
    // longer names.
    return !other.isPrefix && other.name == name;
}

const char* LogRule::levelName(int level)
{
    switch (level) {
    case QtDebugMsg: return "debug";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    case QtInfoMsg: return "info";
    }
    return "<error>";
}

LogRuleSet::LogRuleSet()
{
    rules.push_back({QByteArray(""), QtCriticalMsg, 1, true});
    rules.push_back({QByteArray("qt"), QtInfoMsg, 1, true});
}

void LogRuleSet::parseRules(const QByteArray& input)
{
    QByteArray text = input;
    // The cut drops the rest of the text, later lines included, so text of several lines needs its
    // comments stripped line by line first, as readRulesFile does.
    const int hash = text.indexOf('#');
    if (hash >= 0) {
        text = text.left(hash).trimmed();
        if (text.isEmpty())
            return;
    }
    text.replace('\n', ';');
    for (const QByteArray& piece : text.split(';')) {
        // Pieces that hold nothing but blanks (a trailing "; ") are as empty.
        if (piece.trimmed().isEmpty())
            continue;
        LogRule rule;
        if (rule.parse(piece, errors))
            rules.push_back(rule);
    }
}

void LogRuleSet::removeRedundant()
{
    // Pass 1: a rule that a later one covers never decides anything.
    for (size_t i = 0; i < rules.size();) {
        // A user's "*=warning" comes after both built-in rules and covers them, so both go.
        bool covered = false;
        for (size_t j = i + 1; j < rules.size() && !covered; ++j)
            covered = rules[j].covers(rules[i]);
        if (covered)
            rules.erase(rules.begin() + long(i));
        else
            ++i;
    }
    // Pass 2: a rule that only repeats the level of the nearest earlier rule
    // covering it changes nothing; except a user's rule at info over a
    // built-in one, which also opens the categories that keep quiet by their
    // own declaration (see Logger::categoryFilter).
    for (size_t i = rules.size(); i-- > 1;) {
        // Two rules match either nested or separate sets of names, and pass 1 left no rule covered
        // by a later one, so nothing between j and i can overlap rule i. Walking i downwards keeps
        // the indices still to visit valid after an erase.
        for (size_t j = i; j-- > 0;) {
            if (rules[j].covers(rules[i])) {
                // With the built-in rules in place, "lib.kernel=critical" repeats "*=critical" and
                // goes, while "qt.qpa=info" stays although "qt*" is at info too.
                const bool opensQuiet = rules[j].builtIn && !rules[i].builtIn && rules[i].level == QtInfoMsg;
                if (rules[j].level == rules[i].level && !opensQuiet)
                    rules.erase(rules.begin() + long(i));
                break;
            }
        }
    }
}

const LogRule* LogRuleSet::decidingRule(const char* category) const
{
    // A match does not end the loop, because a later one must replace it. The result points into
    // rules, so changing that vector can leave it dangling.
    const LogRule* deciding = nullptr;
    for (const LogRule& rule : rules)
        if (rule.matches(category))
            switch (rule.level) {
            case QtDebugMsg: case QtInfoMsg: case QtWarningMsg: case QtCriticalMsg: case QtFatalMsg:
                deciding = &rule;
                break;
            default:
                break;   // unknown levels are passed over
            }
    return deciding;
}

int LogRuleSet::levelFor(const char* category) const
{
    const LogRule* rule = decidingRule(category);
    return rule ? rule->level : -1;
}

QByteArray LogRuleSet::describe() const
{
    QByteArray out;
    for (const LogRule& rule : rules) {
        out += rule.name;
        if (rule.isPrefix)
            out += '*';
        out += '=';
        out += LogRule::levelName(rule.level);
        out += '\n';
    }
    return out;
}

void LogRuleSet::applyLevel(QLoggingCategory* category, int level)
{
    bool debug = false, info = false, warning = false, critical = false;
    switch (level) {
    // The cases spell out their types because Qt's numbers do not follow severity: info is 4 yet
    // milder than warning at 1. Fatal messages have no switch here.
    case QtDebugMsg: debug = info = warning = critical = true; break;
    case QtInfoMsg: info = warning = critical = true; break;
    case QtWarningMsg: warning = critical = true; break;
    case QtCriticalMsg: critical = true; break;
    case QtFatalMsg: break;
    default: return;
    }
    category->setEnabled(QtDebugMsg, debug);
    category->setEnabled(QtInfoMsg, info);
    category->setEnabled(QtWarningMsg, warning);
    category->setEnabled(QtCriticalMsg, critical);
}

void LogRuleSet::readRulesFile(const QString& path, QByteArray& common, QByteArray& product, QByteArray& errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors += "Error opening \"" + path.toUtf8() + "\"\n";
        return;
    }
    const QByteArray productSection = Vorla::Product::name().remove(QLatin1Char(' ')).toLower().toLatin1();
    QByteArray section;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        // Lines before the first header have an empty section and are dropped, as are those of
        // other sections. The added ";" keeps the rules apart when parseRules splits the joined
        // text.
        if (section == "common")
            common += line + ';';
        else if (!section.isEmpty() && section == productSection)
            product += line + ';';
    }
}

#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QLoggingCategory;

// One admission rule: a category name, or the prefix of category names, and
// the least severe message type admitted, as Qt's message type numbers
// (0 debug, 1 warning, 2 critical, 3 fatal, 4 info: not ordered by severity).
struct LogRule {
    QByteArray name;
    int level = 2;
    int isPrefix = 0;
    // One of the two rules every set starts with (not given by the user).
    bool builtIn = false;

    // Parses "name=level" ("name*" for a prefix rule). On failure appends the
    // report to errors and leaves the rule unchanged.
    bool parse(const QByteArray& piece, QByteArray& errors);
    bool matches(const char* category) const;
    // Whether this rule decides wherever other would (other is redundant).
    bool covers(const LogRule& other) const;

    static const char* levelName(int level);   // "<error>" for an unknown level
};

// The ordered rule list with its parsing and clean-up; the last matching rule
// decides. Starts with the two built-in rules: every category at critical,
// Qt's own ("qt" prefix) at info.
class LogRuleSet {
public:
    LogRuleSet();

    // Cuts the text at its first "#", splits it at ";" and line feeds and
    // appends each rule that parses.
    void parseRules(const QByteArray& text);
    void removeRedundant();
    // The rule that decides for a category (the last matching one with a
    // known level), or null when none matches.
    const LogRule* decidingRule(const char* category) const;
    // The deciding rule's level for a category, or -1 when no rule matches.
    int levelFor(const char* category) const;
    // The "Active Log Rules:" lines of the log header.
    QByteArray describe() const;

    // Sets the category's enabled types for a level; unknown levels change nothing.
    static void applyLevel(QLoggingCategory* category, int level);
    // Reads a rules file: "#" comments, sections "[common]" and the product's
    // own; each collected line followed by ";".
    static void readRulesFile(const QString& path, QByteArray& common, QByteArray& product, QByteArray& errors);

    std::vector<LogRule> rules;
    QByteArray errors;
};

#include "automation/Prefilter.h"

#include <hs/hs.h>

#include <algorithm>

namespace Patterns {

std::shared_ptr<Prefilter> Prefilter::Build(const std::vector<Source> &sources)
{
    std::shared_ptr<Prefilter> p(new Prefilter);
    std::vector<std::string> expressions;
    std::vector<unsigned> flags;
    std::vector<int> ids;
    for (size_t i = 0; i < sources.size(); ++i) {
        expressions.push_back(sources[i].Expression.toStdString());
        flags.push_back(HS_FLAG_PREFILTER | HS_FLAG_SINGLEMATCH | HS_FLAG_UTF8 | HS_FLAG_ALLOWEMPTY
                        | (sources[i].MatchCase ? 0u : unsigned(HS_FLAG_CASELESS)));
        ids.push_back(int(i));
    }
    // An expression the compiler refuses goes to the ones named for every line, and the rest is
    // compiled again.
    while (!ids.empty()) {
        std::vector<const char *> texts;
        std::vector<unsigned> ourIds;
        for (size_t k = 0; k < ids.size(); ++k) {
            texts.push_back(expressions[size_t(ids[k])].c_str());
            ourIds.push_back(unsigned(k));
        }
        std::vector<unsigned> ourFlags;
        for (int id : ids)
            ourFlags.push_back(flags[size_t(id)]);
        hs_database_t *db = nullptr;
        hs_compile_error_t *error = nullptr;
        if (hs_compile_multi(texts.data(), ourFlags.data(), ourIds.data(), unsigned(ids.size()), HS_MODE_BLOCK, nullptr,
                             &db, &error) == HS_SUCCESS) {
            p->m_db = db;
            p->m_ids = ids;
            break;
        }
        const int bad = error ? error->expression : -1;
        hs_free_compile_error(error);
        if (bad < 0 || size_t(bad) >= ids.size()) {
            p->m_always.insert(p->m_always.end(), ids.begin(), ids.end());
            break;
        }
        p->m_always.push_back(ids[size_t(bad)]);
        ids.erase(ids.begin() + bad);
    }
    std::sort(p->m_always.begin(), p->m_always.end());
    return p;
}

Prefilter::~Prefilter()
{
    hs_free_scratch(m_scratch);
    hs_free_database(m_db);
}

const std::vector<int> &Prefilter::Candidates(QStringView line)
{
    m_result.clear();
    m_found.clear();
    if (m_db) {
        if (!m_scratch && hs_alloc_scratch(m_db, &m_scratch) != HS_SUCCESS) {
            // No scratch space: every expression stays a candidate.
            m_found = m_ids;
        } else {
            // UTF-8 of the line; a lone surrogate becomes U+FFFD, which can only make more candidates.
            const QByteArray utf8 = line.toUtf8();
            m_bytes.assign(utf8.constData(), size_t(utf8.size()));
            auto onMatch = [](unsigned id, unsigned long long, unsigned long long, unsigned, void *ctx) -> int {
                auto *self = static_cast<Prefilter *>(ctx);
                self->m_found.push_back(self->m_ids[id]);
                return 0;
            };
            if (hs_scan(m_db, m_bytes.data(), unsigned(m_bytes.size()), 0, m_scratch, onMatch, this) != HS_SUCCESS)
                m_found = m_ids;
        }
        std::sort(m_found.begin(), m_found.end());
    }
    std::merge(m_found.begin(), m_found.end(), m_always.begin(), m_always.end(), std::back_inserter(m_result));
    return m_result;
}

}

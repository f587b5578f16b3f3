#pragma once
// The cloud outbox: events waiting to be delivered, in their own SQLite file, surviving restarts
// and crashes. The UI thread queues, the cloud worker drains; neither waits on the other's
// network, and a queue insert never waits on the worker's commits for long.
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arquivo_json.h"

namespace korva {

// A failure of the outbox database itself (disk full, locked), in Portuguese.
class FilaErro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outbox's ceiling on disk: past it the oldest live-only events of a run give way (results,
// reports and profiles never do, and go in even over it).
inline constexpr std::int64_t MAX_FILA_BYTES = 64LL * 1024 * 1024;

class FilaCloud {
 public:
  struct Evento {
    std::string event_id;
    std::string event_type;
    std::string payload_json;  // the whole envelope, compact
    std::string created_at;    // the envelope's occurred_at
    int attempts = 0;
    double next_attempt_at = 0;  // seconds since the epoch
    std::string last_error;
    std::string lab_id;    // the laboratory it was queued for; sent only with that lab's session
    std::string pdf_path;  // a report to encode into the payload when it is sent (empty: none)
  };

  struct Opcoes {
    std::string lab_id;
    std::string pdf_path;
  };

  // Creates the folder, the table and the index when missing.
  explicit FilaCloud(QString caminho);
  // The same with another ceiling than MAX_FILA_BYTES.
  FilaCloud(QString caminho, std::int64_t limite_bytes);
  ~FilaCloud();
  FilaCloud(const FilaCloud&) = delete;
  FilaCloud& operator=(const FilaCloud&) = delete;

  // Queues an envelope {event_id, event_type, occurred_at, payload}; an id already queued is left
  // as it is (the first stays). Returns the id. Throws FilaErro.
  std::string adicionar(const std::string& event_type, const Json& payload,
                        const std::string& event_id = {}, const Opcoes& opcoes = {});
  // Due rows of `lab_id`, oldest first (queue order within one second), `limite` held to 1..25.
  std::vector<Evento> proximos(const std::string& lab_id, int limite = 8);
  void concluir(const std::string& event_id);
  // 2^min(attempts, 9) s before the next attempt; the message cut to 500 characters.
  void falhar(const std::string& event_id, int attempts, const std::string& mensagem);
  // The same with a delay chosen by the caller (the cloud out of reach: one delay for all).
  void falhar(const std::string& event_id, int attempts, const std::string& mensagem,
              double atraso_s);
  // None of `lab_id`'s rows is due before `atraso_s` from now (rows due later keep their time).
  void adiar_lab(const std::string& lab_id, double atraso_s);
  // Rows, due or not, as last counted by the worker plus what was queued since: no query.
  std::int64_t quantidade() const;
  // Counts the rows again (worker thread).
  std::int64_t recontar();
  // Empties the outbox; nothing else is touched.
  void limpar();

  const QString& caminho() const { return caminho_; }

 private:
  struct Estado;
  QString caminho_;
  Estado* estado_;
};

}  // namespace korva

/*
 * Records each run and its samples in two tables that the database itself guards against
 * rewriting. The run's thread only queues orders (open, sample, close); a single worker takes the
 * whole queue at intervals and writes it in one transaction, so each batch is stored whole or put
 * back to be tried again. The queue, its counters and the last error are shared under one mutex,
 * while the connection, the current entry and the sample number belong to the worker alone.
 * Reading goes around the writer, through separate read-only connections.
 */
#include "storage/diario_ensaios.h"

#include <QFileInfo>
#include <exception>
#include <iostream>

#include "platform/plataforma.h"
#include "storage/banco.h"

namespace korva::diario {

namespace {

// How long the worker's connection waits for a lock. The wait falls on the worker, not on the
// run's thread, which keeps queueing meanwhile.
constexpr int ESPERA_DIARIO_MS = 2000;
constexpr std::size_t LIMITE_FILA_FALHANDO = 100000;  // about five hours of samples

// The entry's row. No column is called `ensaio_id`: deleting a test from the history cleans every
// table that names it so, and the journal keeps the run of a test deleted later.
constexpr const char* ESQUEMA = R"sql(
CREATE TABLE IF NOT EXISTS diario_execucoes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  inicio TEXT NOT NULL,
  fim TEXT,
  motivo_fim TEXT,
  detalhe_fim TEXT,
  ensaio_salvo_id INTEGER,
  tipo_amostra TEXT,
  numero_amostra TEXT,
  cliente TEXT,
  obra TEXT,
  lote_traco TEXT,
  operador TEXT,
  modo_ensaio TEXT
);
CREATE TABLE IF NOT EXISTS diario_amostras (
  execucao_id INTEGER NOT NULL REFERENCES diario_execucoes(id),
  ordem INTEGER NOT NULL,
  tempo_s REAL NOT NULL,
  registro_bruto INTEGER,
  carga_tf REAL NOT NULL,
  PRIMARY KEY (execucao_id, ordem)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_diario_execucoes_ensaio ON diario_execucoes(ensaio_salvo_id);
CREATE TRIGGER IF NOT EXISTS diario_amostras_sem_alteracao BEFORE UPDATE ON diario_amostras
BEGIN SELECT RAISE(ABORT, 'As amostras do diário de ensaios não podem ser alteradas.'); END;
CREATE TRIGGER IF NOT EXISTS diario_amostras_sem_exclusao BEFORE DELETE ON diario_amostras
BEGIN SELECT RAISE(ABORT, 'As amostras do diário de ensaios não podem ser excluídas.'); END;
CREATE TRIGGER IF NOT EXISTS diario_amostras_entrada_encerrada BEFORE INSERT ON diario_amostras
WHEN (SELECT motivo_fim FROM diario_execucoes WHERE id = NEW.execucao_id) IS NOT NULL
BEGIN SELECT RAISE(ABORT, 'Esta entrada do diário de ensaios já foi encerrada.'); END;
CREATE TRIGGER IF NOT EXISTS diario_execucoes_sem_exclusao BEFORE DELETE ON diario_execucoes
BEGIN SELECT RAISE(ABORT, 'As entradas do diário de ensaios não podem ser excluídas.'); END;
CREATE TRIGGER IF NOT EXISTS diario_execucoes_somente_fim BEFORE UPDATE ON diario_execucoes
WHEN OLD.motivo_fim IS NOT NULL OR NEW.motivo_fim IS NULL OR NEW.id IS NOT OLD.id
  OR NEW.inicio IS NOT OLD.inicio OR NEW.tipo_amostra IS NOT OLD.tipo_amostra
  OR NEW.numero_amostra IS NOT OLD.numero_amostra OR NEW.cliente IS NOT OLD.cliente
  OR NEW.obra IS NOT OLD.obra OR NEW.lote_traco IS NOT OLD.lote_traco
  OR NEW.operador IS NOT OLD.operador OR NEW.modo_ensaio IS NOT OLD.modo_ensaio
BEGIN SELECT RAISE(ABORT, 'Uma entrada do diário de ensaios só recebe o seu encerramento, uma vez.'); END;
)sql";

// The column order is the contract with ler_entrada, which reads by position; the sample count is
// column 13. The text ends in a space so that a WHERE or ORDER BY clause can be appended directly.
constexpr const char* SELECAO_ENTRADA =
    "SELECT e.id, e.inicio, e.fim, e.motivo_fim, e.detalhe_fim, e.ensaio_salvo_id, "
    "e.tipo_amostra, e.numero_amostra, e.cliente, e.obra, e.lote_traco, e.operador, "
    "e.modo_ensaio, (SELECT COUNT(*) FROM diario_amostras a WHERE a.execucao_id = e.id) "
    "FROM diario_execucoes e ";

EntradaDiario ler_entrada(const sql::Comando& c) {
  EntradaDiario e;
  e.id = c.inteiro(0);
  e.inicio = c.texto(1);
  e.fim = c.texto(2);
  e.motivo = c.texto(3);
  e.detalhe = c.texto(4);
  e.ensaio_salvo_id = c.inteiro_opt(5);
  e.identificacao = {c.texto(6),  c.texto(7),  c.texto(8), c.texto(9),
                     c.texto(10), c.texto(11), c.texto(12)};
  e.amostras = c.inteiro(13);
  return e;
}

// `onde` is fixed text from the callers below and must contain ?1 exactly when `parametro` is
// given. The connection is read-only, so a missing table is answered with an empty list instead of
// being created.
std::vector<EntradaDiario> ler_entradas(const char* onde, std::optional<long long> parametro) {
  sql::Conexao c(banco::caminho_banco(), banco::ESPERA_BLOQUEIO_MS, sql::Conexao::Modo::Leitura);
  std::vector<EntradaDiario> r;
  if (!c.tabela_existe(QStringLiteral("diario_execucoes"))) return r;
  sql::Comando sel = c.preparar(std::string(SELECAO_ENTRADA) + onde);
  if (parametro) sel.vincular(1, *parametro);
  while (sel.passo()) r.push_back(ler_entrada(sel));
  return r;
}

// Asked before a reader connects, because a read-only connection has nothing to open until the
// database file exists.
bool arquivo_existe() { return QFileInfo::exists(banco::caminho_banco()); }

}  // namespace

// The switch has no default label, so a compiler can warn when a new ending is added without its
// text. These words are stored in motivo_fim, so changing one would split old entries from new
// ones.
QString texto_fim(FimExecucao fim) {
  switch (fim) {
    case FimExecucao::Salvo:
      return QStringLiteral("SALVO");
    case FimExecucao::Invalidado:
      return QStringLiteral("INVALIDADO");
    case FimExecucao::Cancelado:
      return QStringLiteral("CANCELADO");
    case FimExecucao::Abandonado:
      break;
  }
  return QStringLiteral("ABANDONADO");
}

// Each statement is IF NOT EXISTS, so running this on a file that already has the journal changes
// nothing. A trigger whose text is edited here is likewise not replaced in existing files.
void criar_tabelas(sql::Conexao& c) { c.executar(ESQUEMA); }

// Must run before this program opens its own first entry, which would otherwise be closed as well.
// Leaving `fim` untouched keeps it null, and the update passes the trigger because it gives
// motivo_fim its first value.
int marcar_abandonadas(sql::Conexao& c) {
  sql::Comando upd = c.preparar(
      "UPDATE diario_execucoes SET motivo_fim = ?1, detalhe_fim = ?2 WHERE motivo_fim IS NULL");
  upd.vincular_todos(texto_fim(FimExecucao::Abandonado),
                     QStringLiteral("Ensaio em aberto quando o programa parou (fechado ou "
                                    "interrompido)."));
  upd.executar();
  return c.alteracoes();
}

std::vector<EntradaDiario> listar_entradas() {
  if (!arquivo_existe()) return {};
  return ler_entradas("ORDER BY e.id DESC", std::nullopt);
}

std::optional<EntradaDiario> buscar_entrada(long long id) {
  if (!arquivo_existe()) return std::nullopt;
  auto r = ler_entradas("WHERE e.id = ?1", id);
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<EntradaDiario> buscar_entrada_do_ensaio(long long ensaio_id) {
  if (!arquivo_existe()) return std::nullopt;
  // If several entries name the same test, the one with the highest id, the latest opened, is
  // returned.
  auto r = ler_entradas("WHERE e.ensaio_salvo_id = ?1 ORDER BY e.id DESC LIMIT 1", ensaio_id);
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::vector<AmostraDiario> buscar_amostras(long long entrada_id) {
  std::vector<AmostraDiario> r;
  if (!arquivo_existe()) return r;
  sql::Conexao c(banco::caminho_banco(), banco::ESPERA_BLOQUEIO_MS, sql::Conexao::Modo::Leitura);
  if (!c.tabela_existe(QStringLiteral("diario_amostras"))) return r;
  sql::Comando sel = c.preparar(
      "SELECT tempo_s, registro_bruto, carga_tf FROM diario_amostras WHERE execucao_id = ?1 "
      "ORDER BY ordem");
  sel.vincular(1, entrada_id);
  while (sel.passo()) {
    // A null register stays empty instead of becoming 0, which could be a real reading.
    const auto reg = sel.inteiro_opt(1);
    r.push_back({sel.real(0), reg ? std::optional<int>(static_cast<int>(*reg)) : std::nullopt,
                 sel.real(2)});
  }
  return r;
}

// ---- the writer ----------------------------------------------------------------------------

GravadorDiario::GravadorDiario(QString caminho, int intervalo_ms)
    : caminho_(std::move(caminho)), intervalo_(std::max(1, intervalo_ms)) {
  // Started in the body, not in the initialiser list: trabalhador_ is declared before the worker's
  // own members, so a thread started there could use conexao_ or entrada_atual_ before they are
  // constructed.
  trabalhador_ = std::thread([this] { trabalhar(); });
}

// Setting parar_ under the mutex keeps the wake-up from slipping between the worker's test and its
// wait. The join lets the worker make its last pass while the members still exist.
GravadorDiario::~GravadorDiario() {
  {
    std::lock_guard trava(mutex_);
    parar_ = true;
  }
  cv_.notify_all();
  trabalhador_.join();
}

void GravadorDiario::enfileirar(Ordem o) {
  const bool urgente = o.tipo != Ordem::Tipo::Amostra;
  {
    std::lock_guard trava(mutex_);
    // A file that keeps failing does not make the queue grow without end: past the limit, its
    // samples are dropped (the run's start and end are still kept).
    if (!urgente && erro_ && fila_.size() >= LIMITE_FILA_FALHANDO) return;
    fila_.push_back(std::move(o));
    // Counts accepted orders only; a dropped sample is not counted, so esvaziar does not wait for
    // it.
    ++enfileiradas_;
    // The flag outlives the notification: if the worker is busy writing, its next wait sees it and
    // returns immediately.
    if (urgente) urgente_ = true;
  }
  // A sample does not wake the worker: it is written with the others at the interval's end.
  if (urgente) cv_.notify_one();
}

void GravadorDiario::abrir(const IdentificacaoExecucao& identificacao, const QString& inicio) {
  // The start time of the new run also serves as the end time of the one it replaces. The close is
  // queued first, so the worker finishes the old entry before inserting the new one.
  if (aberta_)
    encerrar(FimExecucao::Cancelado, QStringLiteral("Um novo ensaio foi iniciado."), std::nullopt,
             inicio);
  Ordem o{Ordem::Tipo::Abrir, identificacao, {}, FimExecucao::Cancelado, {}, inicio, {}};
  enfileirar(std::move(o));
  aberta_ = true;
}

void GravadorDiario::amostra(const AmostraDiario& a) {
  if (!aberta_) return;
  Ordem o{Ordem::Tipo::Amostra, {}, a, FimExecucao::Cancelado, {}, {}, {}};
  enfileirar(std::move(o));
}

void GravadorDiario::encerrar(FimExecucao fim, const QString& detalhe,
                              std::optional<long long> ensaio_salvo_id, const QString& quando) {
  // aberta_ follows what was queued, not what was written, so a second close is ignored even while
  // the first is still waiting in the queue.
  if (!aberta_) return;
  Ordem o{Ordem::Tipo::Encerrar, {}, {}, fim, detalhe, quando, ensaio_salvo_id};
  enfileirar(std::move(o));
  aberta_ = false;
}

void GravadorDiario::esvaziar() {
  std::unique_lock trava(mutex_);
  // The target is fixed here, so orders queued during the wait do not prolong it.
  const auto alvo = enfileiradas_;
  urgente_ = true;
  cv_.notify_one();
  // Bounded: a file that stays locked must not hold the caller for ever.
  cv_gravado_.wait_for(trava, std::chrono::seconds(10),
                       [&] { return gravadas_ >= alvo || (erro_ && tentadas_ >= alvo); });
}

// Holds the latest failure until a batch succeeds, which clears it.
std::optional<QString> GravadorDiario::ultimo_erro() const {
  std::lock_guard trava(mutex_);
  return erro_;
}

void GravadorDiario::trabalhar() {
  plataforma::nomear_thread("KDX-Diario");
  // Entries a previous program left open are closed before this one starts any.
  try {
    // A failure here does not end the worker: gravar calls preparar again before each batch.
    preparar();
  } catch (const std::exception& e) {
    std::cout << "Aviso: não foi possível abrir o diário de ensaios: " << e.what() << std::endl;
    std::lock_guard trava(mutex_);
    erro_ = QString::fromUtf8(e.what());
  }
  std::unique_lock trava(mutex_);
  for (;;) {
    // Samples wait for the interval; a start, an end, a flush or the stop are written at once.
    cv_.wait_for(trava, intervalo_, [&] { return urgente_ || parar_; });
    // Read before the batch is written. If the stop arrives during the write, this stays false and
    // the loop goes round once more, taking the orders queued meanwhile.
    const bool parando = parar_;
    urgente_ = false;
    if (!fila_.empty()) {
      // Taken in one swap: the run's thread never waits for a copy of the queue.
      std::deque<Ordem> lote;
      lote.swap(fila_);
      // Released during the disk work, so the run's thread can keep queueing while the file is
      // slow or locked.
      trava.unlock();
      std::optional<QString> erro;
      try {
        gravar(lote);
      } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
      }
      trava.lock();
      // With 7 orders written and a batch of 3, this becomes 10. If the batch fails, gravadas_
      // stays at 7, yet an esvaziar waiting for 10 can return because the attempt reached its
      // target.
      tentadas_ = gravadas_ + lote.size();
      if (erro) {
        // Tried again at the next interval, before anything queued since. Said once per failure.
        if (!erro_)
          std::cout << "Aviso: não foi possível gravar o diário de ensaios: " << erro->toStdString()
                    << std::endl;
        erro_ = erro;
        // Pushing to the front from last to first restores the order: a failed batch A, B, C with
        // D queued since becomes A, B, C, D.
        for (auto it = lote.rbegin(); it != lote.rend(); ++it) fila_.push_front(std::move(*it));
        cv_gravado_.notify_all();
        // When stopping, a failed batch gets no further try, so a failing file cannot keep the
        // destructor waiting for ever.
        if (parando) return;
        continue;
      }
      erro_.reset();
      gravadas_ += lote.size();
      cv_gravado_.notify_all();
    } else {
      cv_gravado_.notify_all();
    }
    if (parando) return;
  }
}

void GravadorDiario::preparar() {
  // The connection is kept even if the steps below fail, so a retry repeats only the transaction.
  if (!conexao_) conexao_.emplace(caminho_, ESPERA_DIARIO_MS);
  if (preparado_) return;
  sql::Transacao t(*conexao_);
  criar_tabelas(*conexao_);
  marcar_abandonadas(*conexao_);
  t.confirmar();
  // Set only after the commit. From then on marcar_abandonadas does not run again, so it cannot
  // close an entry this writer has opened.
  preparado_ = true;
}

void GravadorDiario::gravar(const std::deque<Ordem>& lote) {
  preparar();
  sql::Conexao& c = *conexao_;
  // Both values advance inside the transaction, so they are saved to be put back if it fails.
  const auto entrada_antes = entrada_atual_;
  const long long ordem_antes = ordem_amostra_;
  try {
    sql::Transacao t(c);
    sql::Comando ins_amostra = c.preparar(
        "INSERT INTO diario_amostras (execucao_id, ordem, tempo_s, registro_bruto, carga_tf) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const Ordem& o : lote) {
      switch (o.tipo) {
        case Ordem::Tipo::Abrir: {
          const auto& i = o.identificacao;
          sql::Comando ins = c.preparar(
              "INSERT INTO diario_execucoes (inicio, tipo_amostra, numero_amostra, cliente, obra, "
              "lote_traco, operador, modo_ensaio) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
          ins.vincular_todos(o.quando, i.tipo_amostra, i.numero_amostra, i.cliente, i.obra,
                             i.lote_traco, i.operador, i.modo_ensaio);
          ins.executar();
          entrada_atual_ = c.ultimo_id();
          ordem_amostra_ = 0;
          break;
        }
        case Ordem::Tipo::Amostra:
          if (!entrada_atual_) break;
          // One prepared statement serves the whole batch and has to be reset before each new set
          // of values.
          ins_amostra.reiniciar();
          ins_amostra.vincular_todos(*entrada_atual_, ordem_amostra_, o.amostra.tempo_s,
                                     o.amostra.registro, o.amostra.carga_tf);
          ins_amostra.executar();
          ++ordem_amostra_;
          break;
        case Ordem::Tipo::Encerrar: {
          if (!entrada_atual_) break;
          // The motivo_fim condition makes an already closed entry match no row, instead of
          // raising the trigger's error and failing the batch.
          sql::Comando upd = c.preparar(
              "UPDATE diario_execucoes SET fim = ?1, motivo_fim = ?2, detalhe_fim = ?3, "
              "ensaio_salvo_id = ?4 WHERE id = ?5 AND motivo_fim IS NULL");
          upd.vincular_todos(o.quando, texto_fim(o.fim), o.texto.isEmpty() ? QString() : o.texto,
                             o.ensaio_id, *entrada_atual_);
          upd.executar();
          entrada_atual_.reset();
          break;
        }
      }
    }
    t.confirmar();
  } catch (...) {
    // The rows of the failed batch are gone, so the counters must go back too. If numbering stood
    // at 40 and 5 samples failed, the retry starts at 40 again, not at 45, and an entry id that
    // was never committed is not used.
    entrada_atual_ = entrada_antes;
    ordem_amostra_ = ordem_antes;
    throw;
  }
}

}  // namespace korva::diario

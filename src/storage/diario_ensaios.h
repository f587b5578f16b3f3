#pragma once
// The journal of runs ("DIÁRIO DE ENSAIOS"): every run that started, saved or not, with its
// identification, how it ended and every sample as it arrived (run time, raw register, load).
// Two tables of the test database owned by this module, `diario_execucoes` and
// `diario_amostras`. The program only appends: samples are never changed nor removed (the file's
// triggers refuse it), and an entry's only change is its end, once. Nothing here ever becomes a
// saved test.
//
// Samples are written by a worker with a connection kept open for the program's life, in one
// small transaction every `INTERVALO_GRAVACAO_DIARIO_MS` (or sooner when a run starts or ends), so
// a sample costs the run's thread one push into a queue, and a crash loses at most the samples of
// the last interval.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "storage/sqlite.h"

namespace korva::diario {

inline constexpr int INTERVALO_GRAVACAO_DIARIO_MS = 500;

// How a run ended, as the journal writes it.
enum class FimExecucao { Salvo, Invalidado, Cancelado, Abandonado };
QString texto_fim(FimExecucao fim);  // "SALVO", "INVALIDADO", "CANCELADO", "ABANDONADO"

struct IdentificacaoExecucao {
  QString tipo_amostra, numero_amostra, cliente, obra, lote_traco, operador, modo_ensaio;
};

struct AmostraDiario {
  double tempo_s = 0.0;         // run time
  std::optional<int> registro;  // the indicator's raw register the load was read from
  double carga_tf = 0.0;
};

struct EntradaDiario {
  long long id = 0;
  QString inicio;   // local ISO
  QString fim;      // local ISO; null while open or when the program died
  QString motivo;   // texto_fim(...); null while open
  QString detalhe;  // the invalidation's reason, or why an entry was abandoned
  std::optional<long long> ensaio_salvo_id;
  IdentificacaoExecucao identificacao;
  long long amostras = 0;
};

// Creates the tables and their guards when missing (inside the caller's transaction or alone).
void criar_tabelas(sql::Conexao& c);
// Entries found open: the program that wrote them closed or died during the run. Each becomes
// "ABANDONADO" with no end time. Returns how many.
int marcar_abandonadas(sql::Conexao& c);

// Reading, each through its own connection to `banco::caminho_banco()`. A file without the
// journal's tables reads as an empty journal.
std::vector<EntradaDiario> listar_entradas();  // newest first
std::optional<EntradaDiario> buscar_entrada(long long id);
// The entry of the run that saved test `ensaio_id`, when there is one.
std::optional<EntradaDiario> buscar_entrada_do_ensaio(long long ensaio_id);
std::vector<AmostraDiario> buscar_amostras(long long entrada_id);  // in arrival order

// The writer. Calls come from one thread (the run's); the worker does every write. A failure of
// the file is kept (`ultimo_erro`) and the worker tries again at its next batch; the run never
// waits on it.
class GravadorDiario {
 public:
  // Opens the file (creating the tables and closing entries left open by a previous program as
  // "ABANDONADO") on the worker. `intervalo_ms`: the batch interval.
  explicit GravadorDiario(QString caminho, int intervalo_ms = INTERVALO_GRAVACAO_DIARIO_MS);
  // Writes what is queued and stops the worker.
  ~GravadorDiario();
  GravadorDiario(const GravadorDiario&) = delete;
  GravadorDiario& operator=(const GravadorDiario&) = delete;

  // A new entry; one left open before it is closed as "CANCELADO" first.
  void abrir(const IdentificacaoExecucao& identificacao, const QString& inicio);
  void amostra(const AmostraDiario& a);
  // Closes the open entry (nothing when none is open).
  void encerrar(FimExecucao fim, const QString& detalhe, std::optional<long long> ensaio_salvo_id,
                const QString& quando);
  bool aberta() const { return aberta_; }
  // Waits until everything queued so far is in the file, or a try to write it failed (tests).
  void esvaziar();
  std::optional<QString> ultimo_erro() const;

 private:
  struct Ordem {
    enum class Tipo { Abrir, Amostra, Encerrar } tipo;
    IdentificacaoExecucao identificacao;
    AmostraDiario amostra;
    FimExecucao fim = FimExecucao::Cancelado;
    QString texto, quando;
    std::optional<long long> ensaio_id;
  };
  void enfileirar(Ordem o);
  void trabalhar();
  void preparar();
  void gravar(const std::deque<Ordem>& lote);

  QString caminho_;
  std::chrono::milliseconds intervalo_;
  bool aberta_ = false;  // the run's thread's view

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable cv_gravado_;
  std::deque<Ordem> fila_;
  unsigned long long enfileiradas_ = 0, gravadas_ = 0;
  unsigned long long tentadas_ = 0;  // orders the last batch reached, written or not
  bool urgente_ = false, parar_ = false;
  std::optional<QString> erro_;
  std::thread trabalhador_;

  // The worker's own.
  std::optional<sql::Conexao> conexao_;
  bool preparado_ = false;
  std::optional<long long> entrada_atual_;
  long long ordem_amostra_ = 0;
};

}  // namespace korva::diario

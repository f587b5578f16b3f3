#pragma once
// The sample schedule: specimens expected in the lab with their moulding and planned rupture
// dates, in the table `amostras_programadas` of the test database. Entries are validated and
// normalised here, duplicates refused, and a sample is linked to the test that ruptured it.
// Every operation opens its own connection (10 s busy time-out), creates or completes the table
// first, and commits or rolls back as a whole.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/arquivo_json.h"
#include "rules/tolerancia_idade.h"
#include "storage/banco.h"

namespace korva::agenda_amostras {

inline constexpr int ESPERA_BLOQUEIO_MS = 10000;
inline constexpr int MAXIMO_NUMERO_NF = 80;

inline constexpr const char* STATUS_PENDENTE = "PENDENTE";
inline constexpr const char* STATUS_REALIZADO = "REALIZADO";
inline constexpr const char* STATUS_CANCELADO = "CANCELADO";

// A refused input or state change, with the message the operator reads. Database failures come
// as sql::ErroBanco.
class AgendaErro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit AgendaErro(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// A row as the screens see it: the dates as dd/mm/aaaa, plus the display status and the age.
struct ItemAgenda {
  long long id = 0;
  QString tipo_amostra;
  QString numero_amostra;
  QString cliente;
  QString obra;
  QString lote_traco;
  QString numero_nf;
  QString data_moldagem;  // dd/mm/aaaa
  QString data_prevista;  // dd/mm/aaaa
  std::optional<double> resistencia_especificada;
  QString observacoes;
  QString status;  // as stored
  std::optional<long long> ensaio_id;
  QString criado_em;
  QString atualizado_em;
  QString realizado_em;
  QString cancelado_em;
  QString cloud_sample_id;
  QString origem;
  QString cloud_atualizado_em;
  QString public_url;
  QString status_exibicao;         // "REALIZADO", "CANCELADO", "ATRASADO", "HOJE" or "PENDENTE"
  long long idade_programada = 0;  // planned minus moulding, in days
};

// What the sample dialog hands in, as typed. `resistencia_especificada` may use a comma;
// `invoice_number` stands in for an empty `numero_nf` (what the cloud sends).
struct EntradaAmostra {
  QString tipo_amostra;
  QString numero_amostra;
  QString cliente;
  QString obra;
  QString lote_traco;
  QString numero_nf;
  QString invoice_number;
  QString data_moldagem;  // dd/mm/aaaa
  QString data_prevista;  // dd/mm/aaaa
  QString resistencia_especificada;
  QString observacoes;
};

struct ResumoAgenda {
  int total = 0;
  int pendentes = 0;  // "PENDENTE" and "HOJE"; late samples are not counted here
  int hoje = 0;
  int atrasados = 0;
  int realizados = 0;
  int cancelados = 0;
  bool operator==(const ResumoAgenda&) const = default;
};

// Today's local date and the local time stamps come from this clock (tests move it).
void definir_relogio(std::function<QDateTime()> relogio);  // empty: the system clock
QDateTime agora();

// A typed date, trimmed: d/m/aaaa with one or two digits for day and month. Throws AgendaErro
// "Informe a data." for an empty text and "Data inválida: {texto}. Use DD/MM/AAAA." otherwise.
QDate ler_data(const QString& texto);

// "PENDENTE"/"HOJE"/"ATRASADO" against `hoje`, or the stored "REALIZADO"/"CANCELADO".
QString status_exibicao(const QString& status, const QDate& data_prevista, const QDate& hoje);

// The age tolerance of a pending cylinder whose planned age the tolerance table holds, counted
// over its whole moulding day (the schedule keeps no hour); none for any other sample.
std::optional<tolerancia_idade::Janela> janela_tolerancia(const ItemAgenda& item);
// Its window closes today and is still open at `agora`: the last day to test it in tolerance.
bool tolerancia_fecha_hoje(const ItemAgenda& item, const QDateTime& agora);

void criar_tabela();

// New sample (no `amostra_id`) or an edit of one; returns its id. Throws AgendaErro.
long long salvar_amostra(const EntradaAmostra& entrada,
                         std::optional<long long> amostra_id = std::nullopt);
std::optional<ItemAgenda> buscar_amostra(long long id);
// The sample linked to the test (highest id when several are).
std::optional<ItemAgenda> buscar_por_ensaio(long long ensaio_id);
// Schedule order: pending first, then done, then the rest; planned date, then id.
// `filtro`: "Todos", "Pendentes", "Hoje", "Atrasados", "Realizados", "Cancelados".
std::vector<ItemAgenda> listar_amostras(const QString& filtro = QStringLiteral("Todos"),
                                        const QString& busca = {});
ResumoAgenda resumo();
// The listing and the summary of one read (the schedule screen's reload).
struct ListaAgenda {
  std::vector<ItemAgenda> itens;
  ResumoAgenda resumo;
};
ListaAgenda listar_com_resumo(const QString& filtro = QStringLiteral("Todos"),
                              const QString& busca = {});

// A cheap mark of what a listing shows (no read of the samples): equal marks mean nothing was
// committed to the file and it is the same day, so every sample lists as before. Take it before
// the listing it stands for.
struct MarcaAgenda {
  banco::VersaoBanco versao;
  QDate hoje;
  bool operator==(const MarcaAgenda&) const = default;
};
MarcaAgenda marca_agenda();

// What a merge of the cloud's samples did.
struct ContagemCloud {
  int recebidas = 0;
  int novas = 0;
  int atualizadas = 0;
  int ignoradas = 0;
};

// The cloud's date text as the schedule's dd/mm/aaaa: a time with "Z" or an offset is taken in
// local time first (late evening here is the next day in UTC); a plain date is taken as it is;
// anything else comes back unchanged (and the entry is then refused).
QString data_cloud(const QString& texto);
// The schedule type of a cloud sample's type and subtype (the portal's one rule); empty when it
// names no known specimen.
QString tipo_cloud(const QString& tipo, const QString& subtipo);

// Merges the cloud's samples (objects as the cloud lists them) in one transaction: new ones are
// added, known ones take the cloud's values unless done here; nothing is deleted. A sample
// already holding the cloud's values is not written again. Throws sql::ErroBanco.
ContagemCloud sincronizar_amostras_cloud(const std::vector<Json>& amostras);

void cancelar_amostra(long long id);
void reativar_amostra(long long id);
void marcar_realizada(long long id, long long ensaio_id);
void desvincular_ensaio(long long id);

}  // namespace korva::agenda_amostras

#pragma once
// The history's rows and search, as plain data. Each test keeps only its display texts and its
// lower-case search text, packed in two UTF-8 buffers, with its id, archive flag and type; the
// full records are not kept, so filtering a hundred thousand tests stays within a keystroke.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/banco.h"

namespace korva {

enum ColunaHistorico : int {
  COLUNA_MARCAR = 0,
  COLUNA_ID,
  COLUNA_STATUS,
  COLUNA_AMOSTRA,
  COLUNA_TIPO,
  COLUNA_CLIENTE,
  COLUNA_OBRA,
  COLUNA_LOTE,
  COLUNA_DATA,
  COLUNA_PRENSA,
  COLUNA_MPA,
  COLUNA_FAIXA,
  NUMERO_COLUNAS_HISTORICO
};

inline const QString STATUS_FILTRO_ATIVOS = QStringLiteral("Ativos");
inline const QString STATUS_FILTRO_ARQUIVADOS = QStringLiteral("Arquivados");
inline const QString FILTRO_TODOS = QStringLiteral("Todos");

// Where the rows come from: tells how many there are, then visits each (the test database's
// `percorrer_ensaios_historico`, or a list of a test's own).
using FonteHistorico =
    std::function<void(const std::function<void(std::size_t)>& quantas,
                       const std::function<void(const banco::LinhaHistoricoBanco&)>& visitar)>;

// One row: its id, where its texts are, its archive flag and type.
struct LinhaIndiceHistorico {
  long long id = 0;
  // Start of each column's text in `textos` (columns ID..FAIXA), then the end of the last.
  std::array<std::uint32_t, NUMERO_COLUNAS_HISTORICO> textos{};
  std::uint32_t busca = 0;  // start and length of the search text in `busca`
  std::uint32_t tamanho_busca = 0;
  std::int8_t tipo = -1;  // index of an exact match in TIPOS_ENSAIO
  bool arquivado = false;
};

// The rows of one read. Plain data only, so any thread may build and read it.
struct IndiceHistorico {
  std::vector<LinhaIndiceHistorico> linhas;
  std::string textos;
  std::string busca;
};

// The visited tests, in their order. What a row shows is what texto_seguro and valor_tela show
// ("-" for blank or absent); its search text is the id, sample, type, client, works, batch, NF
// number, test date and the status word, lower-cased. Throws what the source throws.
IndiceHistorico ler_indice_historico(const FonteHistorico& fonte,
                                     const std::set<long long>& arquivados);

// The rows that pass, as indices into `linhas`, in order: status "Ativos", "Arquivados" or
// "Todos" (empty: "Ativos"), type "Todos" or an exact type (one outside the list matches none),
// and `termo` (compared lower-cased) as a substring of the search text. The first form replaces
// what `visiveis` held and keeps its room, so each key typed in the search reuses it.
void filtrar_indice_historico(const IndiceHistorico& indice, const QString& status,
                              const QString& tipo, const QString& termo,
                              std::vector<std::uint32_t>& visiveis);
std::vector<std::uint32_t> filtrar_indice_historico(const IndiceHistorico& indice,
                                                    const QString& status, const QString& tipo,
                                                    const QString& termo);

// The text row `linha` shows in `coluna` (ID..FAIXA); empty outside them.
QString texto_indice_historico(const IndiceHistorico& indice, std::size_t linha, int coluna);

}  // namespace korva

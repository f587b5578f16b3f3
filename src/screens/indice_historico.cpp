/*
 * Turns the visited tests into two packed text buffers plus one small row each, then answers
 * filter and cell requests from those alone. While reading, each row passes through column helpers
 * whose results are copied into the buffers before the next row. A row refers to its texts by
 * offsets, which stay right when a buffer grows and moves. Filtering tests the archive flag and
 * type index before the costlier text search, and yields positions in `linhas` that hold only for
 * the index they came from.
 */
#include "screens/indice_historico.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/formato.h"
#include "base/texto_utf8.h"
#include "base/tipos_ensaio.h"
#include "platform/plataforma.h"

namespace korva {

namespace {

// valor_tela of one column in UTF-8, remembered by value: a column holds few distinct values
// (press capacities, stresses to the hundredth), and formatting each row anew would dominate the
// load.
class MemoValorTela {
 public:
  MemoValorTela(int casas, QString unidade) : casas_(casas), unidade_(std::move(unidade)) {}
  // Tries the last value, then the map, and formats only on a miss. Absent and non-finite values
  // leave early: NaN equals nothing, itself included, so the map could not find it again. The view
  // returned lives in the map and may die at the next call.
  std::string_view operator()(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return "-";
    if (ultimo_ && *v == ultimo_->first) return ultimo_->second;
    auto it = memo_.find(*v);
    if (it == memo_.end()) {
      // Bounds the memory when a column has many distinct values. Clearing frees the entry
      // `ultimo_` points to, but `ultimo_` is set again below before it is read.
      if (memo_.size() > 100000) memo_.clear();
      it = memo_.emplace(*v, valor_tela(v, casas_, unidade_).toStdString()).first;
    }
    ultimo_ = &*it;
    return it->second;
  }

 private:
  int casas_;
  QString unidade_;
  std::unordered_map<double, std::string> memo_;
  const std::pair<const double, std::string>* ultimo_ = nullptr;
};

bool espaco_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One text column of the rows, from the file's UTF-8 bytes: what texto_seguro shows (trimmed,
// "-" when blank) and its lower-cased form for the search. Plain ASCII is handled on the bytes;
// a value with other characters at an end, or to be lower-cased, goes through QString like every
// other text of the program (remembered while the column repeats it), so both ways agree.
class ColunaTexto {
 public:
  // The view points into the caller's bytes or into `exibido_`, so it must be copied before the
  // row goes away or this column gets its next value.
  std::string_view exibir(std::optional<std::string_view> bruto) {
    if (!bruto) return "-";
    std::string_view v = *bruto;
    while (!v.empty() && espaco_ascii(v.front())) v.remove_prefix(1);
    while (!v.empty() && espaco_ascii(v.back())) v.remove_suffix(1);
    if (v.empty()) return "-";
    // Only the ends decide the trimming. A byte from 0x80 up may belong to a Unicode space, which
    // the ASCII loops above cannot see; "São Paulo" has ASCII at both ends and returns here
    // despite its ã.
    if ((unsigned char)v.front() < 0x80 && (unsigned char)v.back() < 0x80) return v;
    if (!tem_exibido_ || *bruto != bruto_exibido_) {
      bruto_exibido_.assign(*bruto);
      exibido_ =
          texto_seguro(QString::fromUtf8(bruto->data(), qsizetype(bruto->size()))).toStdString();
      tem_exibido_ = true;
    }
    return exibido_;
  }

  // Writes lower-cased bytes straight into the grown buffer and gives up at the first non-ASCII
  // byte: the buffer is cut back to its old length and the whole text goes through QString. For
  // "São" the "s" already written is dropped, then "são" is appended.
  void anexar_busca(std::string& d, std::string_view exibido) {
    const std::size_t inicio = d.size();
    d.resize(inicio + exibido.size());
    char* o = d.data() + inicio;
    for (char c : exibido) {
      if ((unsigned char)c >= 0x80) {
        d.resize(inicio);
        if (exibido != entrada_busca_) {
          entrada_busca_.assign(exibido);
          saida_busca_.clear();
          anexar_utf8(saida_busca_, QString::fromUtf8(exibido.data(), qsizetype(exibido.size())),
                      true);
        }
        d.append(saida_busca_);
        return;
      }
      *o++ = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
  }

 private:
  bool tem_exibido_ = false;
  std::string bruto_exibido_, exibido_;
  std::string entrada_busca_, saida_busca_;
};

int indice_tipo(std::optional<std::string_view> tipo) {
  if (!tipo) return -1;
  for (std::size_t i = 0; i < TIPOS_ENSAIO.size(); ++i)
    if (*tipo == TIPOS_ENSAIO[i].chave) return int(i);
  return -1;
}

}  // namespace

IndiceHistorico ler_indice_historico(const FonteHistorico& fonte,
                                     const std::set<long long>& arquivados) {
  IndiceHistorico r;
  std::vector<LinhaIndiceHistorico>& linhas_ = r.linhas;
  std::string& textos_ = r.textos;
  std::string& busca_ = r.busca;
  MemoValorTela prensa(0, QStringLiteral("tf")), mpa(2, {}), faixa(1, QStringLiteral("%"));
  enum { AMOSTRA, TIPO, CLIENTE, OBRA, LOTE, NF, DATA, N_TEXTOS };
  std::array<ColunaTexto, N_TEXTOS> colunas;
  std::array<std::string_view, NUMERO_COLUNAS_HISTORICO> t;
  // Room for every row at once, by a generous guess: room never written to takes no memory, and
  // large pages make the part written cheap to bring in.
  const auto reservar = [&](std::size_t n) {
    linhas_.reserve(n);
    textos_.reserve(n * 160);
    busca_.reserve(n * 160);
    plataforma::preferir_paginas_grandes(linhas_.data(),
                                         linhas_.capacity() * sizeof(LinhaIndiceHistorico));
    plataforma::preferir_paginas_grandes(textos_.data(), textos_.capacity());
    plataforma::preferir_paginas_grandes(busca_.data(), busca_.capacity());
  };
  const auto adicionar = [&](const banco::LinhaHistoricoBanco& e) {
    LinhaIndiceHistorico l;
    l.id = e.id;
    l.arquivado = arquivados.count(e.id) > 0;
    l.tipo = std::int8_t(indice_tipo(e.tipo_amostra));
    char id[24];
    const auto fim_id = std::to_chars(id, id + sizeof id, e.id).ptr;
    t[COLUNA_ID] = std::string_view(id, std::size_t(fim_id - id));
    t[COLUNA_STATUS] = l.arquivado ? "ARQUIVADO" : "ATIVO";
    t[COLUNA_AMOSTRA] = colunas[AMOSTRA].exibir(e.numero_amostra);
    t[COLUNA_TIPO] = colunas[TIPO].exibir(e.tipo_amostra);
    t[COLUNA_CLIENTE] = colunas[CLIENTE].exibir(e.cliente);
    t[COLUNA_OBRA] = colunas[OBRA].exibir(e.obra);
    t[COLUNA_LOTE] = colunas[LOTE].exibir(e.lote_traco);
    t[COLUNA_DATA] = colunas[DATA].exibir(e.data_ensaio);
    t[COLUNA_PRENSA] = prensa(e.capacidade_prensa_tf);
    t[COLUNA_MPA] = mpa(e.resistencia_mpa);
    t[COLUNA_FAIXA] = faixa(e.percentual_tempo_faixa);
    // Column c starts at `textos[c - 1]` and ends where the next one starts. With 100 bytes
    // already stored, id "7" and status "ATIVO" start at 100 and 101, and the sample at 106.
    for (int c = COLUNA_ID; c < NUMERO_COLUNAS_HISTORICO; ++c) {
      l.textos[std::size_t(c - 1)] = std::uint32_t(textos_.size());
      textos_.append(t[std::size_t(c)]);
    }
    l.textos[NUMERO_COLUNAS_HISTORICO - 1] = std::uint32_t(textos_.size());

    // id, sample, type, client, works, batch, NF number, test date and the status word.
    l.busca = std::uint32_t(busca_.size());
    busca_.append(t[COLUNA_ID]);
    const std::pair<int, int> buscadas[] = {{COLUNA_AMOSTRA, AMOSTRA},
                                            {COLUNA_TIPO, TIPO},
                                            {COLUNA_CLIENTE, CLIENTE},
                                            {COLUNA_OBRA, OBRA},
                                            {COLUNA_LOTE, LOTE}};
    // Each text uses its own column's helper, so a value repeated from row to row finds its
    // lower-cased form remembered. The space keeps neighbouring fields from running together.
    for (const auto& [coluna, texto] : buscadas) {
      busca_.push_back(' ');
      colunas[std::size_t(texto)].anexar_busca(busca_, t[std::size_t(coluna)]);
    }
    busca_.push_back(' ');
    // The NF number has no column, so a search can match a row on text the table does not show.
    colunas[NF].anexar_busca(busca_, colunas[NF].exibir(e.numero_nf));
    busca_.push_back(' ');
    colunas[DATA].anexar_busca(busca_, t[COLUNA_DATA]);
    busca_.append(l.arquivado ? " arquivado" : " ativo");
    l.tamanho_busca = std::uint32_t(busca_.size()) - l.busca;
    linhas_.push_back(l);
  };
  fonte(reservar, adicionar);
  return r;
}

void filtrar_indice_historico(const IndiceHistorico& indice, const QString& status,
                              const QString& tipo, const QString& termo,
                              std::vector<std::uint32_t>& visiveis) {
  const bool so_arquivados = status == STATUS_FILTRO_ARQUIVADOS;
  const bool so_ativos = status.isEmpty() || status == STATUS_FILTRO_ATIVOS;
  const bool todos_tipos = tipo == FILTRO_TODOS;
  const std::string tipo_utf8 = tipo.toStdString();
  const int tipo_pedido = todos_tipos ? -1 : indice_tipo(std::string_view(tipo_utf8));
  const std::string agulha = minusculas_utf8(termo);
  const std::string_view palheiro(indice.busca);

  visiveis.clear();
  for (std::size_t i = 0; i < indice.linhas.size(); ++i) {
    const LinhaIndiceHistorico& l = indice.linhas[i];
    if (so_ativos && l.arquivado) continue;
    if (so_arquivados && !l.arquivado) continue;
    // A type outside the list matches no row: the comparison is exact.
    if (!todos_tipos && (tipo_pedido < 0 || l.tipo != tipo_pedido)) continue;
    // Searching only the row's own slice keeps a term from matching across the end of one row and
    // the start of the next.
    if (!agulha.empty() &&
        palheiro.substr(l.busca, l.tamanho_busca).find(agulha) == std::string_view::npos)
      continue;
    visiveis.push_back(std::uint32_t(i));
  }
}

std::vector<std::uint32_t> filtrar_indice_historico(const IndiceHistorico& indice,
                                                    const QString& status, const QString& tipo,
                                                    const QString& termo) {
  std::vector<std::uint32_t> visiveis;
  filtrar_indice_historico(indice, status, tipo, termo, visiveis);
  return visiveis;
}

// The text lies between offsets `coluna - 1` and `coluna`; for the last column the upper one is
// the end mark stored after the starts. The marking column is refused because its lower index
// would be -1.
QString texto_indice_historico(const IndiceHistorico& indice, std::size_t linha, int coluna) {
  if (linha >= indice.linhas.size() || coluna <= COLUNA_MARCAR ||
      coluna >= NUMERO_COLUNAS_HISTORICO)
    return {};
  const LinhaIndiceHistorico& l = indice.linhas[linha];
  const std::uint32_t a = l.textos[std::size_t(coluna - 1)], b = l.textos[std::size_t(coluna)];
  return QString::fromUtf8(indice.textos.data() + a, qsizetype(b - a));
}

}  // namespace korva

#include "run/escala_grafico.h"

#include <algorithm>
#include <cmath>

#include "app/formato.h"

namespace korva {

namespace {

struct Ponto {
  double x, y;
};

// Keeps, per pixel column, the first, lowest, highest and last point in their original order:
// the line drawn through them covers the same pixels as the line through all of them.
std::vector<Ponto> afinar_por_coluna(const std::vector<Ponto>& pontos) {
  std::vector<Ponto> saida;
  saida.reserve(4 * 2048);
  std::size_t i = 0;
  while (i < pontos.size()) {
    const double coluna = std::floor(pontos[i].x);
    std::size_t fim = i;
    std::size_t menor = i, maior = i;
    while (fim < pontos.size() && std::floor(pontos[fim].x) == coluna) {
      if (pontos[fim].y < pontos[menor].y) menor = fim;
      if (pontos[fim].y > pontos[maior].y) maior = fim;
      ++fim;
    }
    std::size_t indices[4] = {i, std::min(menor, maior), std::max(menor, maior), fim - 1};
    std::size_t anterior = pontos.size();
    for (std::size_t k : indices) {
      if (k == anterior) continue;
      saida.push_back(pontos[k]);
      anterior = k;
    }
    i = fim;
  }
  return saida;
}

}  // namespace

EscalaGrafico calcular_escala_grafico(int largura, int altura, std::span<const double> tempos,
                                      std::span<const double> resistencias) {
  EscalaGrafico e;
  e.largura = largura < TAMANHO_MINIMO_GRAFICO ? LARGURA_PADRAO_GRAFICO : largura;
  e.altura = altura < TAMANHO_MINIMO_GRAFICO ? ALTURA_PADRAO_GRAFICO : altura;
  e.x0 = MARGEM_GRAFICO_ESQUERDA;
  e.x1 = e.largura - MARGEM_GRAFICO_DIREITA;
  e.y0 = e.altura - MARGEM_GRAFICO_BASE;
  e.y1 = MARGEM_GRAFICO_TOPO;

  e.pontos = std::min(tempos.size(), resistencias.size());
  double maior_mpa = 0.0, maior_tempo = 0.0;
  for (std::size_t i = 0; i < e.pontos; ++i) {
    // A point that cannot be placed is not drawn, so it weighs on nothing.
    if (!std::isfinite(tempos[i]) || !std::isfinite(resistencias[i])) continue;
    if (resistencias[i] > maior_mpa) {
      maior_mpa = resistencias[i];
      e.indice_pico = i;  // strictly above: an equal later peak keeps the earlier one
    }
    maior_tempo = std::max(maior_tempo, tempos[i]);
  }
  e.pico_mpa = maior_mpa;
  if (e.indice_pico) e.rotulo_pico = formatar_ponto(maior_mpa, 2) + QStringLiteral(" MPa");
  e.max_mpa = std::max(ESCALA_MINIMA_MPA, FOLGA_ESCALA_MPA * maior_mpa);
  e.max_tempo = std::max(ESCALA_MINIMA_S, maior_tempo);
  for (int i = 0; i <= DIVISOES_GRAFICO; ++i) {
    e.rotulos_mpa << formatar_ponto(e.max_mpa * i / DIVISOES_GRAFICO, 0);
    e.rotulos_tempo << formatar_ponto(e.max_tempo * i / DIVISOES_GRAFICO, 0);
  }
  return e;
}

CaminhoCurva calcular_caminho_curva(const EscalaGrafico& escala, std::span<const double> tempos,
                                    std::span<const double> resistencias, double pontos_por_px) {
  CaminhoCurva c;
  const std::size_t n = std::min({escala.pontos, tempos.size(), resistencias.size()});
  std::vector<Ponto> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(tempos[i]) || !std::isfinite(resistencias[i])) continue;
    p.push_back({escala.x(tempos[i]), escala.y(resistencias[i])});
  }
  if (p.empty()) return c;
  c.inicio = {p[0].x, p[0].y};
  if (p.size() < 2) return c;

  const double largura_plot = std::max(1.0, escala.x1 - escala.x0);
  if (double(p.size()) > pontos_por_px * largura_plot) {
    const std::vector<Ponto> finos = afinar_por_coluna(p);
    c.segmentos.reserve(finos.size());
    for (std::size_t k = 1; k < finos.size(); ++k) {
      const QPointF a(finos[k - 1].x, finos[k - 1].y), b(finos[k].x, finos[k].y);
      c.segmentos.push_back({a, b, b});
    }
    c.retas = true;
    return c;
  }

  // Monotone cubic Hermite (Fritsch-Butland slopes), written as Bezier segments.
  const std::size_t m = p.size();
  std::vector<double> h(m - 1), d(m - 1), inclinacao(m, 0.0);
  for (std::size_t k = 0; k + 1 < m; ++k) {
    h[k] = p[k + 1].x - p[k].x;
    d[k] = h[k] > 0 ? (p[k + 1].y - p[k].y) / h[k] : 0.0;
  }
  inclinacao[0] = d[0];
  inclinacao[m - 1] = d[m - 2];
  for (std::size_t k = 1; k + 1 < m; ++k) {
    if (d[k - 1] * d[k] <= 0 || h[k - 1] <= 0 || h[k] <= 0) continue;
    inclinacao[k] =
        3 * (h[k - 1] + h[k]) / ((2 * h[k] + h[k - 1]) / d[k - 1] + (h[k] + 2 * h[k - 1]) / d[k]);
  }
  c.segmentos.reserve(m - 1);
  for (std::size_t k = 0; k + 1 < m; ++k) {
    const QPointF a(p[k].x, p[k].y), b(p[k + 1].x, p[k + 1].y);
    if (h[k] <= 0) {
      c.segmentos.push_back({a, b, b});
      continue;
    }
    const double terco = h[k] / 3;
    c.segmentos.push_back({QPointF(a.x() + terco, a.y() + inclinacao[k] * terco),
                           QPointF(b.x() - terco, b.y() - inclinacao[k + 1] * terco), b});
  }
  return c;
}

}  // namespace korva

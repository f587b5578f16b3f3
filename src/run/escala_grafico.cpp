#include "run/escala_grafico.h"

#include <algorithm>
#include <cmath>

#include "base/formato.h"

namespace korva {

namespace {

struct Ponto {
  double x, y;
};

// Keeps, per pixel column, the first, lowest, highest and last point in their original order:
// the line drawn through them covers the same pixels as the line through all of them.
std::vector<Ponto> afinar_por_coluna(const std::vector<Ponto>& pontos) {
  std::vector<Ponto> saida;
  saida.reserve(pontos.size());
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

// Drops the points that lie within `tolerancia` px of the line through their neighbours kept
// (Ramer-Douglas-Peucker): the drawn line moves by less than that, and the pen draws far fewer
// joins. Extremes such as the peak always stay.
std::vector<Ponto> simplificar(const std::vector<Ponto>& p, double tolerancia) {
  if (p.size() < 3) return p;
  std::vector<char> manter(p.size(), 0);
  manter.front() = manter.back() = 1;
  std::vector<std::pair<std::size_t, std::size_t>> pilha{{0, p.size() - 1}};
  const double t2 = tolerancia * tolerancia;
  while (!pilha.empty()) {
    const auto [a, b] = pilha.back();
    pilha.pop_back();
    if (b <= a + 1) continue;
    const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    const double d2 = dx * dx + dy * dy;
    double pior = -1;
    std::size_t indice = a;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double ex = p[k].x - p[a].x, ey = p[k].y - p[a].y;
      // Squared distance to the chord (to the end point when the chord has no length).
      const double cruz = ex * dy - ey * dx;
      const double dist2 = d2 > 0 ? cruz * cruz / d2 : ex * ex + ey * ey;
      if (dist2 > pior) {
        pior = dist2;
        indice = k;
      }
    }
    if (pior > t2) {
      manter[indice] = 1;
      pilha.push_back({a, indice});
      pilha.push_back({indice, b});
    }
  }
  std::vector<Ponto> saida;
  for (std::size_t k = 0; k < p.size(); ++k)
    if (manter[k]) saida.push_back(p[k]);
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
                                    std::span<const double> resistencias, double tolerancia_px) {
  CaminhoCurva c;
  const std::size_t n = std::min({escala.pontos, tempos.size(), resistencias.size()});
  std::vector<Ponto> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(tempos[i]) || !std::isfinite(resistencias[i])) continue;
    p.push_back({escala.x(tempos[i]), escala.y(resistencias[i])});
  }
  if (p.size() < 2) return c;

  std::vector<Ponto> linha;
  const double largura_plot = std::max(1.0, escala.x1 - escala.x0);
  if (double(p.size()) > largura_plot) {
    // More points than pixel columns: smoothing would not show.
    linha = afinar_por_coluna(p);
  } else {
    // Monotone cubic Hermite through the points (Fritsch-Butland slopes), sampled every few
    // pixels along each segment.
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
    linha.reserve(m * 2);
    linha.push_back(p[0]);
    for (std::size_t k = 0; k + 1 < m; ++k) {
      const double dy = p[k + 1].y - p[k].y;
      const int pedacos =
          h[k] <= 0 ? 1 : std::clamp(int(std::ceil(std::hypot(h[k], dy) / 3.0)), 1, 24);
      for (int j = 1; j < pedacos; ++j) {
        const double t = double(j) / pedacos, t2 = t * t, t3 = t2 * t;
        const double y = (2 * t3 - 3 * t2 + 1) * p[k].y + (t3 - 2 * t2 + t) * h[k] * inclinacao[k] +
                         (-2 * t3 + 3 * t2) * p[k + 1].y + (t3 - t2) * h[k] * inclinacao[k + 1];
        linha.push_back({p[k].x + t * h[k], y});
      }
      linha.push_back(p[k + 1]);
    }
  }
  if (tolerancia_px > 0) linha = simplificar(linha, tolerancia_px);
  c.pontos.reserve(linha.size());
  for (const Ponto& q : linha) c.pontos.emplace_back(q.x, q.y);
  return c;
}

}  // namespace korva

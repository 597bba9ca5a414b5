// Loads Chart.js (served by this server at /js/chart.umd.min.js, never from the internet) the
// first time a chart is needed.

let loading = null;

// Resolves with the Chart class.
export function loadChart() {
  if (window.Chart) return Promise.resolve(window.Chart);
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = '/js/chart.umd.min.js';
      script.onload = () => (window.Chart ? resolve(window.Chart) : reject(new Error('图表组件加载失败')));
      script.onerror = () => {
        loading = null;
        reject(new Error('图表组件加载失败'));
      };
      document.head.appendChild(script);
    });
  }
  return loading;
}

const PALETTE = ['#2563eb', '#16a34a', '#f59e0b', '#dc2626', '#7c3aed', '#0891b2', '#db2777', '#65a30d',
  '#ea580c', '#4f46e5', '#0d9488', '#9333ea'];

// Draws a bar chart of counts into `canvas`: labels and values of equal length.
export async function barChart(canvas, labels, values, title) {
  const Chart = await loadChart();
  return new Chart(canvas, {
    type: 'bar',
    data: {
      labels,
      datasets: [{
        label: title || '人数',
        data: values,
        backgroundColor: labels.map((label, index) => PALETTE[index % PALETTE.length]),
        borderRadius: 4,
        maxBarThickness: 56,
      }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      plugins: { legend: { display: false } },
      scales: { y: { beginAtZero: true, ticks: { precision: 0 } } },
    },
  });
}
